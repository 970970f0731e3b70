#pragma once

// Symbols of libNetrove.so that callers import.
#define NETROVE_API __attribute__((visibility("default")))
