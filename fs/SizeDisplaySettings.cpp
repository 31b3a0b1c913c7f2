/*
 * Keeps one process-wide settings value; a mutex guards reading and replacing it, and readers get
 * their own copy.
 */
#include "SizeDisplaySettings.h"

#include <mutex>

namespace {
std::mutex gSettingsMutex;
TSizeDisplaySettings gSettings;
} // namespace

TSizeDisplaySettings SizeDisplaySettings()
{
    std::lock_guard lock(gSettingsMutex);
    return gSettings;
}

void SetSizeDisplaySettings(const TSizeDisplaySettings& settings)
{
    std::lock_guard lock(gSettingsMutex);
    gSettings = settings;
}
