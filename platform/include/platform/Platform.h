// Everything the platform stand-in offers.
#pragma once

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Gdi.h"
#include "platform/Locale.h"
#include "platform/Memory.h"
#include "platform/MessageFormat.h"
#include "platform/Module.h"
#include "platform/Printf.h"
#include "platform/Resource.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "platform/Types.h"
