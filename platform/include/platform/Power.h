// Mains and battery status of the device.
#pragma once

#include "platform/Types.h"

// Unknown readings.
#define AC_LINE_UNKNOWN 0xFF
#define BATTERY_FLAG_UNKNOWN 0xFF
#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu

// Battery flag bits.
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80

struct SYSTEM_POWER_STATUS_EX
{
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE Reserved1;
    DWORD BatteryLifeTime; // seconds
    DWORD BatteryFullLifeTime;
    BYTE Reserved2;
    BYTE BackupBatteryFlag;
    BYTE BackupBatteryLifePercent;
    BYTE Reserved3;
    DWORD BackupBatteryLifeTime;
    DWORD BackupBatteryFullLifeTime;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX) == 24);

extern "C"
{
// The readings (PlatformFixeAlimentation in Testing.h sets them); bActualise is accepted. FALSE
// with ERROR_INVALID_PARAMETER for null, or with the error a test set.
PLATFORM_API BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* pEtat, BOOL bActualise);
}
