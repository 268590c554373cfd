#include "domain/flashcards/flashcard_text_format.h"

#include "base/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The patterns follow ECMAScript: "\s" also takes U+FEFF, "\d" is only 0-9 and "." stops at the
// four line terminators. PCRE needs that spelled out, and Unicode properties for é/É.
QRegularExpression textFormatPattern(QString pattern)
{
    pattern.replace(u"\\S"_s, u"[\\s\\x{FEFF}]"_s)
        .replace(u"\\D"_s, u"[0-9]"_s)
        .replace(u"\\A"_s, u"[^\\n\\r\\x{2028}\\x{2029}]"_s);
    QRegularExpression re(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

// One compiled set for every parse; matching a const QRegularExpression is thread-safe.
struct TextFormatPatterns {
    QRegularExpression fence = textFormatPattern(uR"(^\S*(?:```|~~~)\A*$)"_s);
    QRegularExpression rule = textFormatPattern(uR"(^\S*(?:-{3,}|\*{3,}|_{3,})\S*$)"_s);
    QRegularExpression discipline = textFormatPattern(
        uR"(^\S*#{0,4}\S*[*_]*(?:disciplina|mat[ée]ria|baralho|deck)[*_]*(?:\S*:[*_]*\S*|\S+)(\A+?)\S*$)"_s);
    QRegularExpression topic = textFormatPattern(
        uR"(^\S*#{0,4}\S*[*_]*(?:assunto|t[óo]pico|tema)[*_]*(?:\S*:[*_]*\S*|\S+)(\A+?)\S*$)"_s);
    QRegularExpression bare = textFormatPattern(
        uR"(^\S*[*_]*(?:disciplina|mat[ée]ria|baralho|deck|assunto|t[óo]pico|tema)[*_]*\S*:)"_s);
    QRegularExpression question = label(u"pergunta|frente|question|front|p|q"_s);
    QRegularExpression answer = label(u"resposta|verso|answer|back|r|a"_s);
    QRegularExpression hint = label(u"dica|hint|d"_s);
    QRegularExpression separator = textFormatPattern(uR"(\S*(?:>|::)\S*)"_s);
    QRegularExpression cleaning = textFormatPattern(uR"(^[*_:\s\x{FEFF}]+|[*_\s\x{FEFF}]+$)"_s);
    QRegularExpression lineBreakTag = textFormatPattern(uR"(<br\S*/?>)"_s);

    static QRegularExpression label(const QString &words)
    {
        return textFormatPattern(uR"(^\S*(?:#{1,4}\S*)?(?:\D{1,5}\S*[.)-]\S*|[-*•]\S+)?[*_]*(?:)"_s + words
                                 + uR"()[*_]*\S*:[*_]*\S*(\A*)$)"_s);
    }
};

const TextFormatPatterns &textFormatPatterns()
{
    static const TextFormatPatterns patterns;
    return patterns;
}

// The first unit that is not white space; none for a blank line.
std::optional<QChar> firstVisible(QStringView line)
{
    for (QChar c : line) {
        if (!text::isWhiteSpace(c.unicode()))
            return c;
    }
    return std::nullopt;
}

// The first group of `re` on `line`, or none; a view into the same text as `line`.
std::optional<QStringView> groupOf(const QRegularExpression &re, QStringView line)
{
    const QRegularExpressionMatch match = re.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedView(1);
}

// The unit where a label word would start: everything a label may put before its word (white
// space, "#", a number, a bullet, "*" and "_") is skipped, generously. An ASCII letter comes back
// lower-cased; anything else as 0, since no label word starts with it.
char16_t labelWordStart(QStringView line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool skipped = text::isWhiteSpace(u) || u == 0x180E || u == u'#' || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u')' || u == u'-' || u == u'*' || u == u'_' || u == u'\u2022';
        if (skipped)
            continue;
        if (u >= u'A' && u <= u'Z')
            return char16_t(u | 0x20);
        return u >= u'a' && u <= u'z' ? u : 0;
    }
    return 0;
}

bool oneOf(char16_t c, std::u16string_view set)
{
    return c != 0 && set.find(c) != std::u16string_view::npos;
}

QString cleanName(QStringView name)
{
    QString cleaned = name.toString();
    cleaned.remove(textFormatPatterns().cleaning);
    return text::trim(cleaned);
}

QStringList splitTopicPath(QStringView path)
{
    QStringList parts;
    for (const QString &part : cleanName(path).split(textFormatPatterns().separator)) {
        const QString trimmed = text::trim(part);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

// The text as read: the first BOM goes wherever it stands and "<br>" tags become line feeds.
QString textFormatSource(QStringView source)
{
    QString text = source.toString();
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);
    if (text.contains(u"<br"_s, Qt::CaseInsensitive))
        text.replace(textFormatPatterns().lineBreakTag, u"\n"_s);
    return text;
}

// The lines of `text`, as views into it: CR LF, CR and LF each end a line.
QList<QStringView> textFormatLines(const QString &text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(QStringView(text).sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(QStringView(text).sliced(start));
    return lines;
}

// The lines of one side joined with line feeds, then trimmed.
QString joinedSide(const QList<QStringView> &lines)
{
    qsizetype length = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QStringView line : lines)
        length += line.size();
    QString joined;
    joined.reserve(length);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += u'\n';
        joined += lines[i];
    }
    qsizetype begin = 0;
    qsizetype end = joined.size();
    while (begin < end && text::isWhiteSpace(joined[begin].unicode()))
        ++begin;
    while (end > begin && text::isWhiteSpace(joined[end - 1].unicode()))
        --end;
    if (begin == 0 && end == joined.size())
        return joined;
    return joined.sliced(begin, end - begin);
}

struct HeldLine {
    qint64 number = 0;
    QStringView text;
    bool blankBefore = false;
};

// The reader's state over one text; see parseFlashcardText.
class FlashcardTextReader {
public:
    ParsedFlashcards run(QStringView source)
    {
        // Every line and side below is a view into this text until a card takes its copy.
        _text = textFormatSource(source);
        const QList<QStringView> lines = textFormatLines(_text);
        for (qsizetype i = 0; i < lines.size(); ++i)
            read(lines[i], i + 1);
        dropHeld();
        finish();
        std::stable_sort(_result.issues.begin(), _result.issues.end(),
                         [](const ParseIssue &a, const ParseIssue &b) { return a.line < b.line; });
        return std::move(_result);
    }

private:
    // Every text line, label or not, passes the cheap tests first: a label needs a colon or a
    // leading "#", a fence a leading "`" or "~", a rule a leading "-", "*" or "_".
    void read(QStringView line, qint64 n)
    {
        const TextFormatPatterns &p = textFormatPatterns();
        const std::optional<QChar> visible = firstVisible(line);
        if (!visible) {
            _blank = isOpen();
            return;
        }
        const QChar first = *visible;
        const bool colon = line.contains(u':');
        if ((first == u'`' || first == u'~') && p.fence.match(line).hasMatch())
            return;
        if ((first == u'-' || first == u'*' || first == u'_') && p.rule.match(line).hasMatch()) {
            dropHeld();
            finish();
            return;
        }
        std::optional<QStringView> question;
        std::optional<QStringView> answer;
        std::optional<QStringView> hint;
        bool bare = false;
        if (colon) {
            // A pattern runs only when the line's first word could be one of its labels.
            const char16_t word = labelWordStart(line);
            if (oneOf(word, u"pfq"))
                question = groupOf(p.question, line);
            if (!question && oneOf(word, u"rvab"))
                answer = groupOf(p.answer, line);
            if (!question && !answer && oneOf(word, u"dh"))
                hint = groupOf(p.hint, line);
            bare = oneOf(word, u"dmbta") && p.bare.match(line).hasMatch();
        }
        const bool label = question || answer || hint || first == u'#' || bare;

        if (isOpen() && hint) {
            releaseHeld();
            if (_hasHint) {
                // A second hint would replace the first: the card ends with the hint it has and
                // this line is reported.
                finish();
                ignore(n, line);
                return;
            }
            _hintLines = {*hint};
            _hasHint = true;
            _inHint = true;
            _inAnswer = false;
            _blank = false;
            return;
        }
        if (_inHint && !label) {
            if (_blank)
                ignore(n, line);
            else
                _hintLines.append(line);
            return;
        }
        const bool afterHint = _inHint;
        _inHint = false;

        if (first == u'#' || bare) {
            if (const std::optional<QStringView> name = groupOf(p.discipline, line)) {
                dropHeld();
                finish();
                _discipline = cleanName(*name);
                _topicPath.clear();
                return;
            }
            if (const std::optional<QStringView> path = groupOf(p.topic, line)) {
                dropHeld();
                finish();
                _topicPath = splitTopicPath(*path);
                return;
            }
        }
        if (question) {
            if (_inAnswer)
                releaseHeld();
            finish();
            _start = n;
            _questionLines = {*question};
            _blank = false;
            return;
        }
        if (answer && (!_inAnswer || _blank || !_held.isEmpty())) {
            if (_inAnswer) {
                releaseHeld();
                finish();
            } else if (_hasAnswer) {
                // The card already has its answer (a hint came after it): this one starts the
                // next card rather than replacing it.
                finish();
            }
            if (!isOpen())
                _start = n;
            _answerLines = {*answer};
            _hasAnswer = true;
            _inAnswer = true;
            _blank = false;
            return;
        }
        if (afterHint) {
            // A heading or bare label that is none of the above, after a hint: it belongs to no
            // side. Report it, and keep ignoring text up to the next label as after a blank.
            ignore(n, line);
            _inHint = true;
            _blank = true;
            return;
        }
        if (_inAnswer) {
            if (_blank) {
                _held.append(HeldLine{n, line, true});
                _blank = false;
            } else if (!_held.isEmpty()) {
                _held.append(HeldLine{n, line, false});
            } else {
                _answerLines.append(line);
            }
            return;
        }
        if (isOpen()) {
            if (_blank)
                _questionLines.append(QStringView());
            _questionLines.append(line);
            _blank = false;
            return;
        }
        ignore(n, line);
    }

    [[nodiscard]] bool isOpen() const { return _start != 0; }

    void ignore(qint64 n, QStringView line)
    {
        _result.issues.append(ParseIssue{ParseIssueKind::ignored, n, shortFlashcardLine(line)});
    }

    void releaseHeld()
    {
        for (const HeldLine &held : std::as_const(_held)) {
            if (held.blankBefore)
                _answerLines.append(QStringView());
            _answerLines.append(held.text);
        }
        _held.clear();
    }

    void dropHeld()
    {
        for (const HeldLine &held : std::as_const(_held))
            ignore(held.number, held.text);
        _held.clear();
    }

    void finish()
    {
        if (!isOpen())
            return;
        const QString question = joinedSide(_questionLines);
        const QString answer = joinedSide(_answerLines);
        const QString hint = joinedSide(_hintLines);
        if (answer.isEmpty()) {
            _result.issues.append(ParseIssue{ParseIssueKind::noAnswer, _start, shortFlashcardLine(question)});
        } else if (question.isEmpty()) {
            _result.issues.append(ParseIssue{ParseIssueKind::noQuestion, _start, shortFlashcardLine(answer)});
        } else if (question.size() > kMaxImportedSide || answer.size() > kMaxImportedSide
                   || hint.size() > kMaxImportedSide) {
            _result.issues.append(ParseIssue{ParseIssueKind::tooLong, _start, shortFlashcardLine(question)});
        } else if (_result.cards.size() < kMaxImportedCards) {
            _result.cards.append(ParsedCard{.question = question,
                                            .answer = answer,
                                            .hint = hint,
                                            .discipline = _discipline,
                                            .topicPath = _topicPath});
        } else if (!_tooManyReported) {
            _tooManyReported = true;
            _result.issues.append(ParseIssue{ParseIssueKind::tooMany, _start, QString()});
        }
        _questionLines.clear();
        _answerLines.clear();
        _hintLines.clear();
        _inHint = false;
        _inAnswer = false;
        _hasAnswer = false;
        _hasHint = false;
        _blank = false;
        _start = 0;
    }

    QString _text;
    ParsedFlashcards _result;
    std::optional<QString> _discipline;
    QStringList _topicPath;
    qint64 _start = 0;
    QList<QStringView> _questionLines;
    QList<QStringView> _answerLines;
    QList<QStringView> _hintLines;
    bool _inAnswer = false;
    bool _inHint = false;
    // The open card has taken an answer label, a hint label.
    bool _hasAnswer = false;
    bool _hasHint = false;
    bool _blank = false;
    QList<HeldLine> _held;
    bool _tooManyReported = false;
};

} // namespace

QString ParseIssue::message() const
{
    const QString at = u"Linha "_s + QString::number(line);
    switch (kind) {
    case ParseIssueKind::noAnswer:
        return at + u": pergunta sem resposta. "_s + text;
    case ParseIssueKind::noQuestion:
        return at + u": resposta sem pergunta. "_s + text;
    case ParseIssueKind::tooLong:
        return at + u": card longo demais. "_s + text;
    case ParseIssueKind::tooMany:
        return at + u": limite de "_s + QString::number(kMaxImportedCards) + u" cards por importação."_s;
    case ParseIssueKind::ignored:
        break;
    }
    return at + u" ignorada: "_s + text;
}

ParsedFlashcards parseFlashcardText(QStringView text)
{
    FlashcardTextReader reader;
    return reader.run(text);
}

QList<FlashcardBoldPart> flashcardBoldParts(QStringView side)
{
    QList<FlashcardBoldPart> parts;
    qsizetype c = 0;
    while (c < side.size()) {
        const qsizetype d = side.indexOf(u"**", c);
        const qsizetype b = d < 0 ? -1 : side.indexOf(u"**", d + 2);
        if (b < 0) {
            parts.append(FlashcardBoldPart{side.mid(c).toString(), false});
            break;
        }
        if (d > c)
            parts.append(FlashcardBoldPart{side.mid(c, d - c).toString(), false});
        if (b > d + 2)
            parts.append(FlashcardBoldPart{side.mid(d + 2, b - d - 2).toString(), true});
        c = b + 2;
    }
    return parts;
}

QString shortFlashcardLine(QStringView line)
{
    const QString collapsed = text::collapseWhiteSpace(text::trim(line));
    if (collapsed.size() <= 60)
        return collapsed;
    return text::safeCut(collapsed, 60) + u"…"_s;
}

} // namespace tirven
