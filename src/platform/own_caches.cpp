// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/own_caches.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/support_folder.h"
#include "support/log.h"

namespace quillmoor::platform {

void keepGraphicsCachesInOwnFolder() {
    const std::string own = cacheFolder();
    // Mesa makes only the last folder of its path: the ones above it must be there.
    std::error_code error;
    std::filesystem::create_directories(own + "/graphics", error);
    if (error) qCInfo(logPlatform) << "our cache folder could not be made:" << error.message().c_str();
    const auto point = [](const char* name, const std::string& value) { ::setenv(name, value.c_str(), 0); };
    // Mesa (OpenGL and Vulkan drivers); the second name is the one Mesa before 21 reads.
    point("MESA_SHADER_CACHE_DIR", own + "/graphics/mesa");
    point("MESA_GLSL_CACHE_DIR", own + "/graphics/mesa");
    // NVIDIA's driver.
    point("__GL_SHADER_DISK_CACHE_PATH", own + "/graphics/nvidia");
    // Qt's OpenGL program binaries would go to the shared "qtshadercache" folder beside every
    // other program's caches, a place Qt gives no way to move: that cache is off, and Qt Quick
    // keeps its compiled pipelines in one file of ours instead.
    point("QT_DISABLE_SHADER_DISK_CACHE", "1");
    const std::string pipelines = own + "/graphics/qt-pipelines.bin";
    point("QSG_RHI_PIPELINE_CACHE_SAVE", pipelines);
    if (std::filesystem::exists(pipelines, error)) point("QSG_RHI_PIPELINE_CACHE_LOAD", pipelines);
}

}  // namespace quillmoor::platform
