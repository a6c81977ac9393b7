/*
 * Applies the environment rule to the process's own variables.
 */
#include "platform/user_language.h"

namespace platform {

QStringList UiLanguages()
{
    return UiLanguagesFromEnvironment([](const char* name) { return qEnvironmentVariable(name); });
}

} // namespace platform
