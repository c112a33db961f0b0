// Restores chosen environment variables when a test ends, also when an
// assertion ends it midway. What a reading carries lives in a ReadingState
// that each test keeps for itself.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"

namespace lectoran::testing {

struct SettingsGuard {
    // Saves the variables named in `env` (LECTORAN_TEXTS and NO_COLOR when
    // none are named), and LECTORAN_INSTALLED_TEXTS, which it pins to
    // pinned_installed_texts: what is installed is never read.
    explicit SettingsGuard(std::vector<std::string> env = {"LECTORAN_TEXTS", "NO_COLOR"}) {
        env.push_back("LECTORAN_INSTALLED_TEXTS");
        for (std::string& name : env) {
            const char* value = ::getenv(name.c_str());
            saved_env.emplace_back(std::move(name),
                                   value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("LECTORAN_INSTALLED_TEXTS", pinned_installed_texts, 1);
    }
    ~SettingsGuard() {
        for (const auto& [name, value] : saved_env) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
};

}  // namespace lectoran::testing
