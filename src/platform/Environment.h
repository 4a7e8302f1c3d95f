#pragma once
// Environment variables for child programs.
// The process's own environ is never changed (other threads may read it); variables set
// here live in a process-wide overlay that is merged into every child's environment.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Platform {

// Sets a variable for children; an empty value removes it for children.
void SetChildEnvironmentVariable(std::wstring_view name, std::wstring_view value);
// Forgets the overlay's entry, so children inherit the process's own value again.
void ResetChildEnvironmentVariable(std::wstring_view name);
// The overlay's value when the overlay has the name (nullopt when it removes it),
// else the process environment's value.
std::optional<std::wstring> GetEnvironmentVariable(std::wstring_view name);

// The longest "NAME=value" entry a program can be started with (the kernel's limit for one string
// of its arguments or environment, its NUL aside): a longer one fails the start with E2BIG.
std::size_t LongestEnvironmentEntry();

// "NAME=value" entries of the process environment with the overlay applied,
// plus `extra` entries (same form, applied last).
std::vector<std::string> BuildChildEnvironment(const std::vector<std::string>& extra = {});

}  // namespace Kelvarin::Platform
