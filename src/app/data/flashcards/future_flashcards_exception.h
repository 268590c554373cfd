// The refusal of a flashcard library document (or one discipline's card file) written by a
// newer version of the format: nothing is read from it.
#pragma once

#include "base/errors.h"

namespace tirven {

class FutureFlashcardsException : public FormatError {
public:
    FutureFlashcardsException();
};

} // namespace tirven
