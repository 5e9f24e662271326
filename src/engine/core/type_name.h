#pragma once
// A type's name as its source spells it ("zavtik::UIManager"), not the compiler's mangled
// form, for error lines that a developer or designer reads.
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace engine {

inline std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : type.name();
    std::free(plain);
    return out;
}

}  // namespace engine
