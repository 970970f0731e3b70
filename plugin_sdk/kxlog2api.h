#pragma once

// Symbols of libKXLog2.so that callers import.
#define KXLOG2_API __attribute__((visibility("default")))
