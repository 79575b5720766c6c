// A key action as one number, so that tables of key presses can say what each does in one column: the code
// typed, or NO_KEY, PASTE or COPY_LITERAL.
#pragma once

#include "shell.h"

namespace zifferon::testing {

constexpr int NO_KEY = -1, PASTE = -2, COPY_LITERAL = -3;

inline int actionCode(const KeyAction& action) {
    switch (action.kind) {
    case KeyAction::Kind::Nothing: return NO_KEY;
    case KeyAction::Kind::TypeCode: return action.code;
    case KeyAction::Kind::Paste: return PASTE;
    case KeyAction::Kind::CopyLiteral: return COPY_LITERAL;
    }
    return NO_KEY;
}

}  // namespace zifferon::testing
