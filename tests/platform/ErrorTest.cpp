// Tests of the last error: each thread keeps its own.
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST(ErrorTest, EachThreadKeepsItsOwnLastError)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 rather than ERROR_SUCCESS, so the check after join shows the new thread really
    // read a value of its own.
    DWORD nAutreAvant = 1;
    DWORD nAutreApres = 0;
    std::thread autre([&] {
        nAutreAvant = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
        nAutreApres = GetLastError();
    });
    // join makes the thread's writes visible before they are checked, and the main thread's error
    // must still be its own afterwards.
    autre.join();
    EXPECT_EQ(nAutreAvant, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(nAutreApres, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
} // namespace
