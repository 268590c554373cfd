// An inline formula of a note: a fraction, binomial, superscript or subscript with a top and a
// bottom part. Equal when kind and both parts are equal.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class NoteMathKind { fraction, binomial, superscript, subscript };

inline constexpr std::array kNoteMathKinds{NoteMathKind::fraction, NoteMathKind::binomial,
                                           NoteMathKind::superscript, NoteMathKind::subscript};

[[nodiscard]] QString nameOf(NoteMathKind kind);
[[nodiscard]] std::optional<NoteMathKind> noteMathKindNamed(QStringView name);

/** What the formula dialog shows for a kind: its label, its parts' labels and sample values. */
struct NoteMathKindTexts {
    QString label;
    QString topLabel;
    QString bottomLabel;
    QString topSample;
    QString bottomSample;
};
[[nodiscard]] NoteMathKindTexts textsOf(NoteMathKind kind);

/**
 * For a fraction `top` is the numerator and `bottom` the denominator; for a binomial n and k; for
 * the scripts the base and the exponent or index. Built as given: whoever takes the parts from
 * user input or a file runs `checkPart` first.
 */
struct NoteMath {
    NoteMathKind kind = NoteMathKind::fraction;
    QString top;
    QString bottom;

    /**
     * The part check: the text trimmed, or FormatError when it is empty, longer than 240 UTF-16
     * units, holds a control character, U+FFFC or a line/paragraph separator, or an unpaired
     * surrogate.
     */
    [[nodiscard]] static QString checkPart(QStringView text);

    /** The linear form: "(1)/(2)", "C(n,k)", "(x)^(2)", "(P)_(i)". */
    [[nodiscard]] QString plainText() const;
    /** The spoken form, the accessible label of a formula: "1 sobre 2", … */
    [[nodiscard]] QString description() const;

    friend bool operator==(const NoteMath &, const NoteMath &) = default;
};

[[nodiscard]] size_t qHash(const NoteMath &math, size_t seed = 0) noexcept;

} // namespace tirven
