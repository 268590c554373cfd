/*
 * Turns the app's site-blocking commands into work on background threads and reports how it goes.
 * A blocking session shares a mutex-guarded state with its worker: set and stop write to it,
 * status reads it, and the session functions act on it. Installing or removing the helper is a
 * separate task, one at a time, whose worker starts an elevated process and polls for its exit
 * code. Methods that can be refused return an empty string on success and otherwise a message for
 * the user. shutdown raises the closing flag and joins the workers, after which the client can't
 * be started again.
 */
#include "host/site_blocker_client.h"

#include "host/helper_sessions.h"

#include "site_blocker/service_identity.h"
#include "site_blocker/service_manager.h"
#include "site_blocker/site_rules.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kArgumentsCode = u"blocker-arguments"_s;
const QString kRefusalCode = u"site-blocker"_s;
const QString kUnexpectedArguments = u"Argumentos inesperados."_s;

// Builds the path of a file beside the running executable: /opt/app/main with name "x" gives
// /opt/app/x.
std::optional<std::string> programFolderFile(const char *name)
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // treated as a failure.
    if (length <= 0 || length >= ssize_t(sizeof path))
        return std::nullopt;
    std::string own(path, std::size_t(length));
    return own.substr(0, own.rfind('/') + 1) + name;
}

// A small file of the helper folder: no link followed, under 512 bytes, line breaks at its end
// removed.
std::optional<std::string> readSmallTextFile(const std::string &path)
{
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO, which the file-type check then
    // turns down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    char bytes[512];
    ssize_t count = -1;
    // The type is checked on the open descriptor, so the check and the read concern the same file
    // even if the path is replaced in between.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        count = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // A read that fills all 512 bytes may have left more behind, so it is refused; the longest
    // accepted content is 511 bytes.
    if (count < 0 || count >= ssize_t(sizeof bytes))
        return std::nullopt;
    std::string text(bytes, std::size_t(count));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// The entries are mostly callables, so the path, the user and the service manager are looked up at
// each use, and other implementations can be passed to the constructor.
SiteBlockerSystem SiteBlockerSystem::system()
{
    return {
        .helperPath = [] { return programFolderFile("tirven_site_blocker"); },
        .currentUserSid = [] { return std::optional<std::string>(blocker::userSidOf(::getuid())); },
        .elevator = pkexecElevator(),
        .serviceManager = [] { return blocker::systemServiceManager(); },
        .clock = blocker::SessionClock::system(),
    };
}

// The three shared objects are handed to workers by shared_ptr, so a thread never needs the client
// itself.
SiteBlockerClient::SiteBlockerClient(SiteBlockerSystem system)
    : _system(std::move(system))
    , _state(std::make_shared<SiteBlockerState>())
    , _task(std::make_shared<SiteBlockerTask>())
    , _closing(std::make_shared<std::atomic<bool>>(false))
{
}

SiteBlockerClient::~SiteBlockerClient()
{
    shutdown();
}

// The payload is parsed only to validate it; the session receives the original text, not the
// parsed list.
QString SiteBlockerClient::set(const std::string &payload)
{
    std::vector<std::string> list;
    if (!blocker::parseSiteList(payload, list))
        return u"Lista de sites inválida."_s;
    if (!_state)
        return u"Bloqueador não está pronto."_s;
    std::lock_guard lock(_state->mutex);
    // "starting" is accepted too, so a list can be handed over before the session is ready. A
    // session asked to stop takes no new list even while its phase still says "ready".
    if (_state->stopRequested || (_state->phase != "starting" && _state->phase != "ready"))
        return u"Bloqueador não está pronto."_s;
    _state->wanted = payload;
    _state->lastRenewal = _system.clock.now();
    return {};
}

// A session can begin only when the last one has reached "stopped" or "error". After stop() the
// old phase stays until its worker changes it, so an immediate restart may be refused.
QString SiteBlockerClient::start(bool persistent)
{
    if (!_state)
        return u"Auxiliar já está em execução."_s;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->phase != "stopped" && _state->phase != "error")
            return u"Auxiliar já está em execução."_s;
    }
    auto next = std::make_shared<SiteBlockerState>();
    const std::optional<std::string> path = _system.helperPath();
    if (!path)
        return u"Caminho do aplicativo indisponível."_s;
    const std::string helperPath = *path;
    // Filled in before the thread exists, so no lock is needed, and a status call straight after
    // start already sees "starting".
    next->phase = "starting";
    next->lastRenewal = _system.clock.now();
    try {
        // Each thread keeps its own reference: late writes of an old session never reach a
        // newer one.
        if (persistent)
            startWorker(
                [next, system = _system, closing = _closing] { runServiceSession(next, system, closing); });
        else
            startWorker([next, helperPath, system = _system, closing = _closing] {
                runOneShotSession(next, helperPath, system, closing);
            });
    } catch (const std::system_error &) {
        return u"Não foi possível iniciar o auxiliar. Verifique se o pacote está completo."_s;
    }
    // Replaced only once the thread is running. A failed start leaves the previous state, with its
    // phase and error, in place.
    _state = std::move(next);
    return {};
}

// Only raises a flag and returns at once; the session's worker has to notice it, so callers can't
// assume that blocking has ended.
void SiteBlockerClient::stop()
{
    if (!_state)
        return;
    std::lock_guard lock(_state->mutex);
    _state->stopRequested = true;
}

ValueMap SiteBlockerClient::status()
{
    if (!_state)
        return {{u"phase"_s, u"stopped"_s}, {u"applied"_s, u""_s}, {u"error"_s, u""_s}};
    std::lock_guard lock(_state->mutex);
    // Reading the status also counts as a renewal, as set does, so this is not a pure query: how
    // often the app polls affects what the session sees.
    _state->lastRenewal = _system.clock.now();
    return {{u"phase"_s, fromUtf8(_state->phase)},
            {u"applied"_s, fromUtf8(_state->applied)},
            {u"error"_s, fromUtf8(_state->error)}};
}

ValueMap SiteBlockerClient::helper()
{
    // Worked out before the task lock is taken, so the service and file lookups don't hold up a
    // worker that wants to store its result.
    const std::string state = helperInstallState();
    bool working = false;
    std::string message;
    if (_task) {
        std::lock_guard lock(_task->mutex);
        working = _task->working;
        message = _task->message;
    }
    return {{u"state"_s, fromUtf8(state)}, {u"working"_s, working}, {u"error"_s, fromUtf8(message)}};
}

// Passes the current user's identifier to the helper; helperInstallState later compares the same
// identifier with owner.sid.
QString SiteBlockerClient::install()
{
    const std::optional<std::string> sid = _system.currentUserSid();
    if (!sid)
        return u"Conta do Windows indisponível."_s;
    return startHelperTask({"--install", *sid});
}

QString SiteBlockerClient::uninstall()
{
    // Asks a running session to end but doesn't wait for it before the removal starts.
    stop();
    return startHelperTask({"--uninstall"});
}

// "missing" means that nothing is registered or that it can't be looked up from here; "update"
// means that something is there but can't be confirmed as matching; "ready" needs the service,
// owner and version to agree.
std::string SiteBlockerClient::helperInstallState()
{
    std::string folder;
    const std::optional<std::string> sid = _system.currentUserSid();
    if (!blocker::helperFolderPath(folder) || !sid)
        return "missing";
    std::unique_ptr<blocker::ServiceManager> manager = _system.serviceManager();
    if (!manager)
        return "missing";
    std::string commandLine;
    switch (manager->lookup(commandLine)) {
    case blocker::ServiceManager::Lookup::Absent:
        return "missing";
    case blocker::ServiceManager::Lookup::Failed:
        // A failed lookup doesn't prove absence, so it is reported as needing an update and not as
        // missing.
        return "update";
    case blocker::ServiceManager::Lookup::Present:
        break;
    }
    if (!blocker::isOurService(commandLine, folder))
        return "update";
    const std::optional<std::string> owner = readSmallTextFile(folder + "/owner.sid");
    const std::optional<std::string> version = readSmallTextFile(folder + "/version.txt");
    // An unreadable file counts like a wrong one. The comparison is exact, which works with files
    // ending in a line break because the reader strips it.
    if (!owner || !version || *owner != *sid || *version != blocker::kInstallVersion)
        return "update";
    return "ready";
}

void SiteBlockerClient::shutdown()
{
    stop();
    // Must precede the joins: a helper task polls this flag, and without it a join could last
    // until the task's deadline. Whatever a worker is doing outside such a check still has to
    // finish first.
    _closing->store(true);
    for (Worker &worker : _workers)
        worker.thread.join();
    _workers.clear();
    // With both pointers null, later calls fall into the null checks of the other methods: start
    // and set are refused and status reports "stopped".
    _state.reset();
    _task.reset();
}

// The worker list has no lock of its own, so this must be called from the thread that uses the
// client.
void SiteBlockerClient::startWorker(std::function<void()> body)
{
    // Threads that already ended are joined here, so that the list stays short.
    std::erase_if(_workers, [](Worker &worker) {
        if (!worker.ended->load())
            return false;
        worker.thread.join();
        return true;
    });
    _workers.reserve(_workers.size() + 1); // the thread, once started, must find its place
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), ended] {
        body();
        // Set as the very last step, so the join of a worker marked as ended waits only for the
        // thread to exit.
        ended->store(true);
    });
    _workers.push_back({std::move(thread), std::move(ended)});
}

QString SiteBlockerClient::startHelperTask(std::vector<std::string> arguments)
{
    const std::optional<std::string> path = _system.helperPath();
    if (!path)
        return u"Caminho do aplicativo indisponível."_s;
    if (!_task)
        return u"Aguarde a operação anterior terminar."_s;
    {
        std::lock_guard lock(_task->mutex);
        if (_task->working)
            return u"Aguarde a operação anterior terminar."_s;
        // Raised before the worker starts, so a second request is refused at once and helper()
        // shows the task as working without a gap.
        _task->working = true;
        _task->message.clear();
    }
    // Read here because the argument list is moved into the worker below.
    const bool install = !arguments.empty() && arguments.front() == "--install";
    // Captures nothing and takes its data by value, so the thread doesn't depend on the client's
    // members.
    const auto run = [](std::shared_ptr<SiteBlockerTask> task, std::string path,
                        std::vector<std::string> arguments, bool install, SiteBlockerSystem system,
                        std::shared_ptr<const std::atomic<bool>> closing) {
        std::string message;
        const ElevatedStart started = system.elevator(path, arguments);
        if (started.outcome == ElevatedStart::Outcome::Started && started.process) {
            int code = 1; // also when the helper outlives the wait; it is left running then
            const std::int64_t deadline = system.clock.now() + 180'000;
            // Ends on an exit code, the deadline or the closing flag. The last two leave code at
            // 1, so the removal or installation is reported as unconfirmed, not as done, unless
            // isElevationRefusal accepts that code.
            while (!closing->load() && system.clock.now() < deadline) {
                if (const std::optional<int> ended = started.process->exitCode()) {
                    code = *ended;
                    break;
                }
                system.clock.sleep(50);
            }
            message = isElevationRefusal(code) ? "Permissão cancelada. Nada foi alterado."
                                               : helperExitCodeText(code, install);
        } else if (started.outcome == ElevatedStart::Outcome::Cancelled) {
            message = "Permissão cancelada. Nada foi alterado.";
        } else {
            message = "Não foi possível abrir o ajudante. Verifique se o pacote está completo.";
        }
        // Both fields change under one lock, so helper() can't see a finished task without its
        // message. A successful run stores an empty one.
        std::lock_guard lock(task->mutex);
        task->working = false;
        task->message = message;
    };
    try {
        startWorker([run, task = _task, path = *path, arguments = std::move(arguments), install,
                     system = _system,
                     closing = _closing] { run(task, path, arguments, install, system, closing); });
    } catch (const std::system_error &) {
        std::lock_guard lock(_task->mutex);
        // No thread will clear the flag in this case; left set, it would block later install and
        // uninstall requests.
        _task->working = false;
        return u"Não foi possível abrir o ajudante. Verifique se o pacote está completo."_s;
    }
    return {};
}

MethodReply SiteBlockerClient::handle(const MethodCall &call)
{
    const QString &method = call.method;
    if (method == u"set"_s) {
        const ValueList *list = call.arguments.as<ValueList>();
        if (!list)
            return MethodReply::error(kArgumentsCode, u"Lista inválida."_s);
        // Checked before the payload is built, so an oversized list costs no copying.
        if (list->size() > blocker::kMaxSites)
            return MethodReply::error(kArgumentsCode, u"Limite de 50 sites."_s);
        std::string payload;
        for (const Value &item : *list) {
            const QString *domain = item.as<QString>();
            if (!domain)
                return MethodReply::error(kArgumentsCode, u"Domínio inválido."_s);
            // The separator goes between entries only: "a.com" and "b.org" become "a.com\nb.org",
            // with no line break at the end.
            if (!payload.empty())
                payload += '\n';
            payload += domain->toStdString();
        }
        const QString refusal = set(payload);
        return refusal.isEmpty() ? MethodReply::success() : MethodReply::error(kRefusalCode, refusal);
    }
    if (method == u"start"_s) {
        const bool *persistent = call.arguments.as<bool>();
        // No argument means a one-shot session, the same as false; true selects the service
        // session. Another type is refused rather than read as false.
        if (!call.arguments.isNull() && !persistent)
            return MethodReply::error(kArgumentsCode, kUnexpectedArguments);
        const QString refusal = start(persistent && *persistent);
        return refusal.isEmpty() ? MethodReply::success() : MethodReply::error(kRefusalCode, refusal);
    }
    // The methods below take no arguments. The check comes before the name is known, so an unknown
    // method with arguments gets an argument error, not notImplemented.
    if (!call.arguments.isNull())
        return MethodReply::error(kArgumentsCode, kUnexpectedArguments);
    if (method == u"stop"_s) {
        stop();
        return MethodReply::success();
    }
    if (method == u"status"_s)
        return MethodReply::success(status());
    if (method == u"helper"_s)
        return MethodReply::success(helper());
    if (method == u"install"_s || method == u"uninstall"_s) {
        // Success here means that the task was started; its outcome is read later through
        // "helper".
        const QString refusal = method == u"install"_s ? install() : uninstall();
        return refusal.isEmpty() ? MethodReply::success() : MethodReply::error(kRefusalCode, refusal);
    }
    return MethodReply::notImplemented();
}

// Code 0 gives an empty text, which helper() passes on as no error. The install flag matters only
// for codes without a text of their own.
std::string helperExitCodeText(int code, bool install)
{
    switch (code) {
    case 0:
        return {};
    case 2:
        return "O ajudante não reconheceu o pedido. Nada foi alterado.";
    case 10:
        return "Conta do Windows inválida. Nada foi alterado.";
    case 12:
        return "O Windows não deu permissão de administrador. Nada foi alterado.";
    case 13:
        return "Já existe outro serviço com o nome do ajudante. Nada foi alterado.";
    case 14:
        return "A pasta do ajudante não é segura. Nada foi alterado.";
    case 15:
        return "Não foi possível copiar o ajudante para a pasta protegida.";
    case 16:
        return "Não foi possível registrar o ajudante no Windows.";
    case 17:
        return "O ajudante foi instalado, mas não iniciou. Tente reiniciar o computador.";
    case 18:
        return "Não foi possível parar ou remover o ajudante.";
    case 19:
        return "O ajudante foi removido, mas alguns arquivos ficaram na pasta.";
    case 20:
        return "O ajudante foi removido, mas o bloqueio de sites ficou no arquivo hosts. Use Recuperar "
               "acesso no "
               "cadeado.";
    default:
        // Keeps the number visible for unlisted codes: 7 during a removal ends in "(código 7).".
        return std::string(install ? "A instalação do ajudante não foi confirmada (código "
                                   : "A remoção do ajudante não foi confirmada (código ")
            + std::to_string(std::int32_t(code)) + ").";
    }
}

} // namespace tirven
