/*
 * Checks that the text shown for a failure is the error's own message, whether it comes from the
 * error object or from an exception pointer.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(Errors, failureTextIsTheMessageOfOurOwnErrors)
{
    EXPECT_EQ(failureText(FormatError(u"Arquivo inválido."_s)), u"Arquivo inválido."_s);
    const FileSystemError fs(u"Não foi possível gravar."_s, u"/tmp/x"_s, 13);
    EXPECT_EQ(failureText(fs), u"Não foi possível gravar."_s);
    EXPECT_EQ(fs.path(), u"/tmp/x"_s);
    EXPECT_EQ(fs.osError(), 13);
}

TEST(Errors, failureTextOfAnExceptionPointerKeepsTheKind)
{
    auto ptr = std::make_exception_ptr(RangeError(u"Fora do intervalo."_s));
    EXPECT_EQ(failureText(ptr), u"Fora do intervalo."_s);
    try {
        // Catching the range error as an argument error shows that the pointer kept the real type
        // and that one derives from the other.
        std::rethrow_exception(ptr);
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), u"Fora do intervalo."_s);
    }
    EXPECT_FALSE(failureText(std::make_exception_ptr(TypeError())).isEmpty());
    EXPECT_EQ(QString::fromUtf8(StateError(u"ação"_s).what()), u"ação"_s);
}
