/*
 * Turns the blocked-site list into versioned JSON and back, and moves the bytes to and from disk
 * in workers. Loading checks the size, then the document's shape, then each rule, and the first
 * breach raises, so a caller never gets part of a list. Saves queue on a chain; a load does not
 * wait for them.
 */
#include "data/sites/file_site_blocker_store.h"

#include "base/errors.h"
#include "base/files.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QList<BlockedSite> readSiteListFile(const QString &file)
{
    if (!QFileInfo::exists(file))
        return {};
    // The size is checked on the open file before anything is read.
    const QByteArray bytes =
        readRegularFile(file,
                        RegularFileRead{.maxBytes = FileSiteBlockerStore::kMaxFileBytes,
                                        .wrongSize = u"Lista muito grande."_s,
                                        .changed = u"A lista de sites mudou durante a leitura."_s,
                                        .failure = u"Não foi possível ler a lista de sites."_s});
    return FileSiteBlockerStore::decode(bytes);
}

void writeSiteListFile(const QString &file, const QByteArray &bytes)
{
    writeFileAtomically(file, bytes);
}

} // namespace

Json toJson(const BlockedSite &site)
{
    Json object = Json::object();
    object["host"] = utf8(site.host);
    object["enabled"] = site.enabled;
    return object;
}

FileSiteBlockerStore::FileSiteBlockerStore(QString file)
    : _file(std::move(file))
{
}

// Checks nothing: a list that breaks the rules would be written as it is and then refused by
// decode at the next load.
QByteArray FileSiteBlockerStore::encode(const QList<BlockedSite> &sites)
{
    Json list = Json::array();
    for (const BlockedSite &site : sites)
        list.push_back(toJson(site));
    Json document = Json::object();
    document["version"] = 1;
    document["sites"] = std::move(list);
    return toJsonUtf8(document);
}

QList<BlockedSite> FileSiteBlockerStore::decode(const QByteArray &bytes)
{
    const Json document = parseJson(bytes);
    // Members can be looked up only in an object. For an array or a number the iterator becomes
    // end(), and the test below refuses the document before anything is dereferenced.
    const auto version = document.is_object() ? document.find("version") : document.end();
    const auto sites = document.is_object() ? document.find("sites") : document.end();
    // The integer test is needed beside the comparison, since a version of 1.0 would compare equal
    // to 1.
    if (!document.is_object() || version == document.end() || !version->is_number_integer() || *version != 1
        || sites == document.end() || !sites->is_array())
        throw FormatError(u"Formato da lista não reconhecido."_s);
    if (sites->size() > std::size_t(kMaxBlockedSites))
        throw FormatError(u"Limite de 50 sites."_s);
    QList<BlockedSite> result;
    result.reserve(qsizetype(sites->size()));
    for (const Json &item : *sites) {
        const auto host = item.is_object() ? item.find("host") : item.end();
        const auto enabled = item.is_object() ? item.find("enabled") : item.end();
        if (!item.is_object() || host == item.end() || !host->is_string() || enabled == item.end()
            || !enabled->is_boolean())
            throw FormatError(u"Regra inválida."_s);
        const QString stored = qstr(host->get_ref<const std::string &>());
        // A host must already be in its normalized form, which makes plain text comparison enough
        // to find repeats: a second entry with the same host is refused even when its enabled flag
        // differs.
        if (normalizeBlockedSite(stored) != stored
            || std::any_of(result.cbegin(), result.cend(),
                           [&](const BlockedSite &earlier) { return earlier.host == stored; }))
            throw FormatError(u"Regra repetida ou não normalizada."_s);
        result.append(BlockedSite{.host = stored, .enabled = enabled->get<bool>()});
    }
    return result;
}

// The coroutines work on copies of the path, so the store may go away while a worker runs.

QCoro::Task<QList<BlockedSite>> FileSiteBlockerStore::load()
{
    return runInWorker(&readSiteListFile, _file);
}

QCoro::Task<> FileSiteBlockerStore::save(QList<BlockedSite> sites)
{
    // The list is encoded here, during the call and before the write is queued, so the worker
    // needs only its own copies of the path and the bytes.
    return _writes.run(
        [file = _file, bytes = encode(sites)] { return runInWorker(&writeSiteListFile, file, bytes); });
}

} // namespace tirven
