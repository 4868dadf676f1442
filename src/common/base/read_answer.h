// What a checked read of stored state answers: the value, nothing there (the key, value,
// file or folder is not there: the caller's default is meant), or a read that failed (the
// last error is the read's own). A failed read is never taken for "not there".
#pragma once

enum class [[nodiscard]] ReadAnswer { kValue, kNotThere, kFailed };
