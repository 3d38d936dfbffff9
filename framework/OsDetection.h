// Recognising the Linux distribution from its release file.
#pragma once

namespace framework {

class CBaseCmp;

void DetectOperatingSystem(CBaseCmp& component);  // sets os_name of info

}  // namespace framework
