#pragma once
// spdlog, for the sources that log through it directly. A formatted spdlog call otherwise compiles
// fmt's whole formatting engine for char (integers, floats, padding) into its source; libfmt
// already holds that engine, and the declaration below has every such call use the library's copy.
#include <spdlog/spdlog.h>

#if defined(SPDLOG_FMT_EXTERNAL) && !defined(FMT_HEADER_ONLY) && FMT_VERSION >= 90000 && FMT_VERSION < 100000
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                              basic_format_args<FMT_BUFFER_CONTEXT(type_identity_t<char>)>, locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
#endif
