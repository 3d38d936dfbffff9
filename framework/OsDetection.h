// Recognising the Linux distribution from its release file.
#pragma once

namespace framework {

class CBaseCmp;

// Sets os_name of info. False, logged, when the engine could not decide a release pattern
// within its budgets: the word would otherwise depend on a give-up.
bool DetectOperatingSystem(CBaseCmp& component);

}  // namespace framework
