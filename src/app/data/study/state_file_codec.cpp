#include "data/study/state_file_codec.h"

#include "base/json_pull_reader.h"
#include "base/text.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_migrations.h"
#include "data/study/state_record_codec.h"
#include "domain/disciplines/discipline_palette.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr auto kFormat = "tirven-daxo";
constexpr auto kAppVersion = "1.0.0";
// Files up to this version may hold disciplines of different names sharing one colour.
constexpr qint64 kLastSharedColourVersion = 15;

// The declared version, or throws: not a backup of ours, no usable version, or a newer one.
qint64 schemaVersionOf(const Json &file)
{
    auto format = file.find("format");
    if (format == file.end() || !format->is_string() || format->get_ref<const std::string &>() != kFormat)
        throw FormatError(u"Este arquivo não é um backup Tirven."_s);
    auto version = file.find("schemaVersion");
    if (version == file.end() || !version->is_number_integer())
        throw FormatError(u"Formato de dados inválido."_s);
    if (version->is_number_unsigned()
        && version->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw FutureSchemaException(std::numeric_limits<qint64>::max(),
                                    QString::number(version->get<quint64>()));
    auto value = version->get<qint64>();
    if (value < 1)
        throw FormatError(u"Formato de dados inválido."_s);
    if (value > kStateSchemaVersion)
        throw FutureSchemaException(value);
    return value;
}

Json fileOf(const StudyState &state, const DateTime &savedAt)
{
    Json file = Json::object();
    file["format"] = kFormat;
    file["schemaVersion"] = kStateSchemaVersion;
    file["appVersion"] = kAppVersion;
    file["savedAt"] = utf8(savedAt.toUtc().toIso());
    file["data"] = toJson(state);
    return file;
}

// About the size of the file text, a little over rather than under: the text is built in one
// buffer, and a large one that grows is copied each time.
qsizetype expectedFileBytes(const StudyState &state)
{
    qsizetype bytes = 4'096
        + 160
            * (state.disciplines().size() + state.blocks().size() + state.entryCount()
               + state.milestones().size() + state.materials().size());
    for (const auto &[id, pages] : state.notebooks()) {
        for (const NotePageRef &page : pages)
            bytes += 512 + 2 * page->document->text().size() + 320 * page->document->runs().size();
    }
    if (state.profile().photo)
        bytes += state.profile().photo->encoded().size();
    return bytes;
}

QByteArray fileText(const StudyState &state, const DateTime &savedAt)
{
    JsonStreamWriter w(2);
    w.reserve(expectedFileBytes(state));
    w.beginObject();
    w.key("format");
    w.text(QString::fromLatin1(kFormat));
    w.key("schemaVersion");
    w.integer(kStateSchemaVersion);
    w.key("appVersion");
    w.text(QString::fromLatin1(kAppVersion));
    w.key("savedAt");
    w.text(savedAt.toUtc().toIso());
    w.key("data");
    writeStudyState(w, state);
    w.endObject();
    return w.takeUtf8();
}

// The state of a file of the current schema laid out as fileText writes it, read straight
// from its bytes; none for any other text, which the document reader then reads (or refuses
// with its exact message).
std::optional<StudyState> stateAsWritten(QByteArrayView bytes)
{
    try {
        JsonPullReader r(bytes);
        r.beginObject();
        r.member("format");
        r.text(kFormat);
        r.member("schemaVersion");
        if (r.integer() != kStateSchemaVersion)
            return std::nullopt;
        // Any value of theirs is accepted, as the document reader accepts it, if it is JSON.
        const auto anyValue = [&] {
            const QByteArrayView text = r.raw();
            if (!Json::accept(text.begin(), text.end()))
                throw JsonPullReader::Unexpected{};
        };
        r.member("appVersion");
        anyValue();
        r.member("savedAt");
        anyValue();
        r.member("data");
        StudyState state = readStudyState(r);
        if (r.next())
            return std::nullopt;
        r.finish();
        return state;
    } catch (const JsonPullReader::Unexpected &) {
        return std::nullopt;
    } catch (const std::exception &) {
        // Whatever failed here, the document reader says how the file fails, or reads it.
        return std::nullopt;
    }
}

StudyStateRef stateOf(Json file)
{
    if (!file.is_object())
        throw TypeError();
    qint64 version = schemaVersionOf(file);
    auto found = file.find("data");
    if (found == file.end() || !found->is_object())
        throw TypeError();
    Json data = std::move(*found);
    migrateStateData(data, version);
    StudyState state = studyStateFromJson(data);
    if (version <= kLastSharedColourVersion) {
        QList<DisciplineRef> repaired = distinctDisciplineColors(state.disciplines());
        if (repaired != state.disciplines())
            state = state.copyWith({.disciplines = std::move(repaired)});
    }
    return makeRef<StudyState>(std::move(state));
}

} // namespace

FutureSchemaException::FutureSchemaException(qint64 schemaVersion)
    : FutureSchemaException(schemaVersion, QString::number(schemaVersion))
{
}

FutureSchemaException::FutureSchemaException(qint64 schemaVersion, const QString &versionText)
    : FormatError(u"Estes dados usam o formato "_s + versionText
                  + u". Abra uma versão mais recente do Tirven; nenhum arquivo foi substituído."_s)
    , _schemaVersion(schemaVersion)
{
}

StateCodec::StateCodec(const Clock &clock)
    : _clock(clock)
{
}

QString StateCodec::encode(const StudyState &state) const
{
    return encodeAt(state, DateTime::fromUs(_clock.nowUs(), true));
}

QString StateCodec::encodeAt(const StudyState &state, const DateTime &savedAt)
{
    return text::fromUtf8(fileText(state, savedAt));
}

QByteArray StateCodec::encodeUtf8At(const StudyState &state, const DateTime &savedAt)
{
    return fileText(state, savedAt);
}

QByteArray StateCodec::encodeDocumentUtf8At(const StudyState &state, const DateTime &savedAt)
{
    return toJsonPrettyUtf8(fileOf(state, savedAt));
}

StudyStateRef StateCodec::decode(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    if (std::optional<StudyState> state = stateAsWritten(bytes))
        return makeRef<StudyState>(std::move(*state));
    return stateOf(parseJson(bytes));
}

StudyStateRef StateCodec::decodeUtf8(const QByteArray &bytes)
{
    if (std::optional<StudyState> state = stateAsWritten(bytes))
        return makeRef<StudyState>(std::move(*state));
    return decodeDocumentUtf8(bytes);
}

StudyStateRef StateCodec::decodeDocumentUtf8(const QByteArray &bytes)
{
    Json file;
    try {
        file = parseJson(bytes);
    } catch (const FormatError &) {
        // A parse that succeeds has seen valid UTF-8 throughout, so only a failure looks again.
        if (!text::fromUtf8Strict(bytes))
            throw FormatError(u"Texto UTF-8 inválido."_s);
        throw;
    }
    return stateOf(std::move(file));
}

} // namespace tirven
