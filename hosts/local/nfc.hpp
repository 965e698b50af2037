// Normalization Form C, which rustc puts every identifier in: `e` and a
// combining acute accent read as the one identifier `é`.
#pragma once

#include <string>
#include <string_view>

namespace toolgate::local::unicode {

// `text` (valid UTF-8) in Normalization Form C.
std::string nfc(std::string_view text);

}  // namespace toolgate::local::unicode
