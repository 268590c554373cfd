// A stand-in for the online service to look at the running program against: the tests' loopback
// site (plain http on 127.0.0.1) answering as a small service that keeps state — one student
// with friends, friend requests and conversations, the community chart, the browser sign-in's
// redirect back to the program. Run it beside a program built with
// -DTIRVEN_ONLINE_SITE=http://127.0.0.1:<port>:
//
//   tirven_look_site <port>
//
// Routes under "/olhar/" change what the site does, to bring each state on screen:
//   POST /olhar/modo?m=normal|sem-conexao|lento|erro|sessao-encerrada   every /api/ call after it
//   POST /olhar/google?r=ok|cancelado|recusado     where the sign-in page sends the browser back
//   POST /olhar/mensagens?r=aceitar|recusar|limite how a sent chat message is taken
//   POST /olhar/escrever?amigo=<code>&texto=<text> the friend writes a message
//   POST /olhar/ler?amigo=<code>                   the friend's program fetches and reads
#include "support/fakes/fake_online_site.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimeZone>

#include <optional>

using namespace Qt::StringLiterals;
using tirven::test::FakeOnlineSite;
using tirven::test::FakeReply;
using tirven::test::FakeRequest;

namespace {

// The one session token. POST /api/conta/sessao hands it out and answer() compares it with the
// authorization header, so both must go on using this constant.
const QString kToken = u"olhar-sessao-1"_s;

// One account as the site knows it. The friend, request and directory lists hold this same type,
// so a person moves from list to list whole. Those seeded with only a name and a code have
// showsTime false and no minutes, and stay so after becoming friends.
struct Person {
    QString name;
    QString code;
    bool showsTime = false;
    bool studying = false;
    QList<int> minutes; // today first, then the days before
};

// One chat message. The id is fixed when the message is made, while seq is renewed when a read
// mark changes it. messages() pages by seq, so a changed message is fetched again; the read route
// compares by id, which still tells the order of creation.
struct Message {
    qint64 id = 0;
    qint64 seq = 0;
    QString key;
    QString friendCode;
    qint64 createdMs = 0;
    QString text;
    bool mine = false;
    std::optional<qint64> deliveredMs;
    std::optional<qint64> readMs;
};

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

FakeReply ok(const QJsonObject &object)
{
    return FakeReply{.status = 200, .body = jsonBytes(object)};
}

// The "erro" key is added only when a word is given, as the 401 answer does with "sessao"; the
// other refusals carry just the text.
FakeReply refusal(int status, const QString &message, const QString &erro = {})
{
    QJsonObject object{{u"mensagem"_s, message}};
    if (!erro.isEmpty())
        object.insert(u"erro"_s, erro);
    return FakeReply{.status = status, .body = jsonBytes(object)};
}

// The day format shared by minutosPorDia and the community chart. The parts are zero-padded and
// the year comes first, so the keys sort by date as plain text.
QString dayKeyOf(QDate day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

// Holds the site's state and its routes. The constructor seeds the data and then installs answer()
// as the handler; from there requests read or change the members at the end of the class. The
// state lives only in those members, so a restart brings the seed back.
class LookSite {
public:
    explicit LookSite(quint16 port)
        : _site(port)
    {
        seed();
        // The handler keeps a pointer to this object, so a LookSite has to stay where it was made:
        // in a copy the handler would still answer from the old one.
        _site.handler = [this](const FakeRequest &request) { return answer(request); };
    }

private:
    // The seed spans the extremes the screens have to show: a very long name and a two-letter one,
    // a friend with only zero minutes, friends who hide their time, and one conversation too long
    // for a single page.
    void seed()
    {
        // A default QJsonValue is null, so grupo and grupoNome are sent as null rather than left
        // out.
        _account =
            QJsonObject{{u"nome"_s, u"Marina Duarte"_s},    {u"email"_s, u"marina.duarte@exemplo.com.br"_s},
                        {u"codigoAmigo"_s, u"MRN4-DT7Q"_s}, {u"comunidade"_s, true},
                        {u"grupo"_s, QJsonValue()},         {u"grupoNome"_s, QJsonValue()},
                        {u"mostraTempo"_s, false}};
        _friends = {
            {u"João Pedro Almeida"_s, u"JPA2-8KXM"_s, true, true, {95, 120, 0, 180, 60, 75, 140, 30, 90}},
            {u"Ana Beatriz Figueiredo de Souza Carvalho"_s,
             u"ABF7-QW3E"_s,
             true,
             false,
             {45, 0, 210, 95, 0, 130, 60, 20, 0}},
            {u"Lucas Oliveira"_s, u"LUC5-OL1V"_s, false, false, {}},
            {u"Camila Rocha"_s, u"CAM8-RO2C"_s, true, true, {25, 80, 80, 0, 0, 45, 160, 0, 50}},
            {u"Zé"_s, u"ZEE1-0001"_s, false, false, {}},
            {u"Rafael Nunes"_s, u"RAF3-NU9S"_s, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        };
        _received = {{u"Beatriz Lima"_s, u"BEA4-LI6M"_s}, {u"Gustavo Henrique Ramos"_s, u"GUS9-RM2H"_s}};
        _sent = {{u"Fernanda Costa"_s, u"FER2-CO5T"_s}};
        // People who can be found by code but have no tie to the account yet. The "pedir" action
        // finds only those listed here and moves them to _sent.
        _directory = {{u"Paula Mendes"_s, u"PAU1-LA22"_s}, {u"Diego Martins"_s, u"DIE6-MT3N"_s}};

        const QDateTime now = QDateTime::currentDateTime();
        const QDate today = now.date();
        // A local wall-clock time some days ago, in milliseconds since the epoch: at(1, 23, 59) is
        // one minute before last midnight.
        const auto at = [&](int daysAgo, int hour, int minute) {
            return QDateTime(today.addDays(-daysAgo), QTime(hour, minute)).toMSecsSinceEpoch();
        };
        // Appends one message with the next id and seq, so the order of the calls below is the
        // order in which a client first fetches the messages.
        const auto write = [&](const QString &code, qint64 created, const QString &text, bool mine,
                               bool read) {
            // The initialisers run from top to bottom, so key already sees the new _lastId: the
            // first message has id 1001 and key olhar-1001. A time of today such as 08:30 is still
            // to come when the site is started at 07:00; the std::min then puts the message one
            // minute before now.
            Message message{.id = ++_lastId,
                            .seq = ++_lastSeq,
                            .key = u"olhar-%1"_s.arg(_lastId),
                            .friendCode = code,
                            .createdMs = std::min(created, now.toMSecsSinceEpoch() - 60'000),
                            .text = text,
                            .mine = mine};
            // A message of the student's has a delivery time even when unread. One from the friend
            // gets its times only when read, so an unread one carries neither and POST
            // /api/mensagens/lidas can still mark it.
            if (mine) {
                message.deliveredMs = message.createdMs + 30'000;
                if (read)
                    message.readMs = message.createdMs + 90'000;
            } else if (read) {
                message.deliveredMs = message.createdMs + 1'000;
                message.readMs = message.createdMs + 60'000;
            }
            _messages.append(message);
        };
        const QString joao = u"JPA2-8KXM"_s;
        write(joao, at(3, 19, 10), u"Oi! Vamos revisar cinemática juntos essa semana?"_s, false, true);
        write(joao, at(3, 19, 12), u"Bora! Quinta à noite dá pra mim."_s, true, true);
        // This message and the next are two minutes apart but fall on different days.
        write(joao, at(1, 23, 59), u"Terminei a lista 4 de física. A questão 12 é bem chata."_s, false, true);
        write(joao, at(0, 0, 1),
              u"Vi agora. Amanhã te mando como fiz a 12, usei conservação de energia "
              "em vez de cinemática e ficou bem mais curto.\nDepois confere."_s,
              true, true);
        write(joao, at(0, 8, 30), u"Fechado, obrigado!"_s, false, true);
        write(joao, at(0, 9, 5), u"Começando um bloco de 50 min de química agora."_s, true, false);

        const QString ana = u"ABF7-QW3E"_s;
        write(ana, at(2, 14, 0), u"Você tem o resumo de citologia?"_s, true, true);
        write(ana, at(1, 18, 40), u"Tenho sim! Te mando no fim de semana."_s, false, false);
        write(ana, at(1, 18, 41), u"Ah, e a prova de biologia mudou para o dia 12."_s, false, false);

        const QString lucas = u"LUC5-OL1V"_s;
        // A date in the previous year, whatever day the site is started on.
        write(lucas, QDateTime(QDate(today.year() - 1, 3, 3), QTime(10, 15)).toMSecsSinceEpoch(),
              u"Boa sorte no simulado!"_s, true, false);
        _messages.last().readMs.reset();

        const QString rafael = u"RAF3-NU9S"_s;
        // 120 unread messages, 20 seconds apart from 07:00. The ten written above have seq 1 to
        // 10, so these get 11 to 130, and the letter runs from A to E over and over.
        for (int i = 0; i < 120; ++i)
            write(rafael, at(0, 7, 0) + i * 20'000,
                  u"Questão %1 do simulado: alternativa %2."_s.arg(i + 1).arg(QChar(u'A' + i % 5)), false,
                  false);
    }

    // A friend with showsTime false gets neither minutosPorDia nor estudando: the keys are left
    // out, not sent empty. Otherwise minutes[0] goes under today's date, minutes[1] under
    // yesterday's and so on, and days with zero minutes are sent too.
    QJsonObject friendJson(const Person &person) const
    {
        QJsonObject object{
            {u"nome"_s, person.name}, {u"codigo"_s, person.code}, {u"mostraTempo"_s, person.showsTime}};
        if (person.showsTime) {
            QJsonObject days;
            // Today is read anew for each answer and not kept from the seed, so after midnight the
            // same minutes move on to the new dates.
            const QDate today = QDate::currentDate();
            for (qsizetype i = 0; i < person.minutes.size(); ++i)
                days.insert(dayKeyOf(today.addDays(-i)), person.minutes[i]);
            object.insert(u"minutosPorDia"_s, days);
            object.insert(u"estudando"_s, person.studying);
        }
        return object;
    }

    // The three lists as they now stand. friendAction() answers with this too, so one reply
    // carries the result of the action for all the lists. People with a pending request show only
    // name and code, with no study time.
    QJsonObject friendsJson() const
    {
        QJsonArray friends;
        for (const Person &person : _friends)
            friends.append(friendJson(person));
        QJsonArray received;
        for (const Person &person : _received)
            received.append(QJsonObject{{u"nome"_s, person.name}, {u"codigo"_s, person.code}});
        QJsonArray sent;
        for (const Person &person : _sent)
            sent.append(QJsonObject{{u"nome"_s, person.name}, {u"codigo"_s, person.code}});
        return QJsonObject{{u"amigos"_s, friends}, {u"recebidos"_s, received}, {u"enviados"_s, sent}};
    }

    // entregueEm and lidaEm appear only once the message has those times, so a missing key means
    // not yet delivered or not yet read.
    static QJsonObject messageJson(const Message &message)
    {
        QJsonObject object{{u"id"_s, message.id},
                           {u"seq"_s, message.seq},
                           {u"chave"_s, message.key},
                           {u"amigo"_s, message.friendCode},
                           {u"criadaEm"_s, message.createdMs},
                           {u"texto"_s, message.text},
                           {u"minha"_s, message.mine}};
        if (message.deliveredMs)
            object.insert(u"entregueEm"_s, *message.deliveredMs);
        if (message.readMs)
            object.insert(u"lidaEm"_s, *message.readMs);
        return object;
    }

    // A body that is not a JSON object comes out as an empty object. Callers then read an empty
    // string, false or 0 instead of failing: a read call without "ate" marks nothing, because the
    // ids start above 1000.
    static QJsonObject body(const FakeRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    // Codes match whatever their case, so jpa2-8kxm finds JPA2-8KXM. The result is -1 when nobody
    // has the code, and callers must test for it before they take from the list.
    static qsizetype indexOf(const QList<Person> &people, const QString &code)
    {
        for (qsizetype i = 0; i < people.size(); ++i)
            if (people[i].code.compare(code, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The order of the checks matters. The controls come before the mode, or a site set to
    // sem-conexao could not be switched back. Sign-in and the community chart come before the
    // token check, since they need no session. An empty result means that this class has no answer
    // for the path.
    std::optional<FakeReply> answer(const FakeRequest &request)
    {
        const QString route = QString::fromLatin1(request.method) + u' ' + request.path;
        QTextStream(stdout) << route
                            << (request.query.isEmpty() ? QString() : u"?"_s + request.query.toString())
                            << Qt::endl;
        if (request.path.startsWith(u"/olhar/"_s))
            return control(request);
        // Placed ahead of the mode checks, so the sign-in page still redirects under sem-conexao,
        // lento or erro; the call that trades the code for a token does not get past them.
        if (route == u"GET /api/conta/google"_s)
            return signInPage(request);
        // Only these three modes stop a call here. normal, and a word the site does not know, go
        // on to the routes, and sessao-encerrada takes effect at the token check below.
        if (request.path.startsWith(u"/api/"_s)) {
            if (_mode == u"sem-conexao"_s)
                return FakeReply{.drop = true};
            if (_mode == u"lento"_s)
                return FakeReply{.stall = true};
            // The body is HTML on purpose of the mode: the program also meets an error answer that
            // it cannot parse as JSON.
            if (_mode == u"erro"_s)
                return FakeReply{.status = 500, .body = "<html><body>erro interno</body></html>"};
        }
        // Trades the code that signInPage() put in the redirect for the token. This comes before
        // the token check, so it works under sessao-encerrada too, though account calls go on
        // ending in 401 until the mode changes.
        if (route == u"POST /api/conta/sessao"_s) {
            if (body(request).value(u"codigo"_s).toString() != u"olhar-codigo"_s)
                return refusal(400, u"Código de entrada inválido. Tente entrar de novo."_s);
            return ok(QJsonObject{{u"token"_s, kToken}, {u"conta"_s, _account}});
        }
        // A prefix match, which takes in both the daily chart and /api/comunidade/disciplinas;
        // community() tells them apart by the path.
        if (route.startsWith(u"GET /api/comunidade"_s))
            return community(request);
        if (!request.path.startsWith(u"/api/"_s))
            return std::nullopt;
        // From here on a route needs the session. The header has to equal "Bearer ", with its one
        // space, followed by the token; the mode sessao-encerrada refuses even that.
        if (_mode == u"sessao-encerrada"_s
            || request.headers.value("authorization") != "Bearer " + kToken.toUtf8())
            return refusal(401, u"Sua sessão terminou. Entre de novo."_s, u"sessao"_s);
        return accountCall(route, request);
    }

    // Looks at the path alone, so the method does not matter. The values for modo, google and
    // mensagens are stored as given: a misspelt or missing one acts like the ordinary setting,
    // because the code that reads them compares only with the special words.
    std::optional<FakeReply> control(const FakeRequest &request)
    {
        const QString path = request.path;
        if (path == u"/olhar/modo"_s)
            _mode = request.queryValue(u"m"_s);
        else if (path == u"/olhar/google"_s)
            _google = request.queryValue(u"r"_s);
        else if (path == u"/olhar/mensagens"_s)
            _sending = request.queryValue(u"r"_s);
        else if (path == u"/olhar/escrever"_s) {
            // The message takes the next seq, so the program's next GET /api/mensagens brings it.
            // It has neither delivery nor read time until the program marks it as read.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            _messages.append(Message{.id = ++_lastId,
                                     .seq = ++_lastSeq,
                                     .key = u"olhar-%1"_s.arg(_lastId),
                                     .friendCode = request.queryValue(u"amigo"_s),
                                     .createdMs = now.toMSecsSinceEpoch(),
                                     .text = request.queryValue(u"texto"_s),
                                     .mine = false});
        } else if (path == u"/olhar/ler"_s) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Only the student's own messages to that friend are marked, and those already read
            // keep their time. The code is compared exactly here, unlike in indexOf(), so it must
            // be typed in the seed's upper case.
            for (Message &message : _messages)
                if (message.mine && message.friendCode == request.queryValue(u"amigo"_s) && !message.readMs) {
                    // An earlier delivery time is kept. A message that had none, such as one just
                    // sent, becomes delivered and read at the same moment.
                    message.deliveredMs = message.deliveredMs.value_or(now);
                    message.readMs = now;
                    // The new seq lifts the message above the cursor the program already holds;
                    // without it the read mark would not be fetched.
                    message.seq = ++_lastSeq;
                }
        } else
            return refusal(404, u"Controle desconhecido."_s);
        return ok(QJsonObject{{u"ok"_s, true}});
    }

    // Stands for the browser's sign-in page: it redirects straight back to the loopback port given
    // in porta, with either the code or an error word. The estado value returns as it came,
    // percent-encoded because an & inside it would otherwise start a new parameter.
    FakeReply signInPage(const FakeRequest &request) const
    {
        const QString callback = u"http://127.0.0.1:%1/volta?estado=%2&"_s.arg(
            request.queryValue(u"porta"_s),
            QString::fromLatin1(QUrl::toPercentEncoding(request.queryValue(u"estado"_s))));
        QString target = callback + u"codigo=olhar-codigo"_s;
        if (_google == u"cancelado"_s)
            target = callback + u"erro=cancelado"_s;
        else if (_google == u"recusado"_s)
            target = callback + u"erro=negado"_s;
        return FakeReply{.status = 302, .body = "{}", .headers = {"Location: " + target.toUtf8()}};
    }

    // The figures are computed from the distance to today and not drawn at random, so asking again
    // on the same day gives the same chart.
    FakeReply community(const FakeRequest &request) const
    {
        const QDate today = QDate::currentDate();
        if (request.path == u"/api/comunidade/disciplinas"_s) {
            const QJsonArray subjects{
                QJsonObject{{u"nome"_s, u"Matemática"_s}, {u"pessoas"_s, 412}, {u"mediaMinutos"_s, 58.5}},
                QJsonObject{{u"nome"_s, u"Física"_s}, {u"pessoas"_s, 268}, {u"mediaMinutos"_s, 44.0}},
                QJsonObject{{u"nome"_s, u"Biologia"_s}, {u"pessoas"_s, 233}, {u"mediaMinutos"_s, 39.2}},
                QJsonObject{{u"nome"_s, u"Redação"_s}, {u"pessoas"_s, 190}, {u"mediaMinutos"_s, 35.0}},
            };
            return ok(QJsonObject{{u"pessoas"_s, 1024},
                                  {u"outras"_s, QJsonObject{{u"porcentagem"_s, 18.5}}},
                                  {u"disciplinas"_s, subjects}});
        }
        // A missing or non-numeric dias becomes 0 in toInt() and is raised to 1, so the list has
        // at least one day; larger requests are cut at 731.
        const int days = std::clamp(request.queryValue(u"dias"_s).toInt(), 1, 731);
        QJsonArray list;
        // Counts down, so the list runs from the oldest day to today. Ten days ago, for example,
        // gives 900 + 370 % 250 = 1020 people and 70 + 530 % 60 = 120 minutes.
        for (int i = days - 1; i >= 0; --i)
            list.append(QJsonObject{{u"dia"_s, dayKeyOf(today.addDays(-i))},
                                    {u"pessoas"_s, 900 + (i * 37) % 250},
                                    {u"mediaMinutos"_s, 70.0 + (i * 53) % 60}});
        return ok(QJsonObject{{u"dias"_s, list}});
    }

    // Serves the routes that need a session; answer() has already checked the token and the mode.
    FakeReply accountCall(const QString &route, const FakeRequest &request)
    {
        if (route == u"GET /api/eu"_s)
            return ok(QJsonObject{{u"conta"_s, _account}});
        // This route and the next change the stored account and send it back whole, so a later GET
        // /api/eu agrees with the answer. A missing value counts as false.
        if (route == u"POST /api/eu/tempo"_s) {
            _account.insert(u"mostraTempo"_s, body(request).value(u"mostra"_s).toBool());
            return ok(QJsonObject{{u"conta"_s, _account}});
        }
        if (route == u"POST /api/eu/comunidade"_s) {
            _account.insert(u"comunidade"_s, body(request).value(u"participa"_s).toBool());
            return ok(QJsonObject{{u"conta"_s, _account}});
        }
        if (route == u"GET /api/amigos"_s)
            return ok(friendsJson());
        // The prefix is cut off, so POST /api/amigos/aceitar reaches friendAction() as "aceitar".
        if (route.startsWith(u"POST /api/amigos/"_s))
            return friendAction(request.path.mid(QStringLiteral("/api/amigos/").size()),
                                body(request).value(u"codigo"_s).toString());
        // A missing depois reads as 0, and the first seq is 1, so a program without a cursor
        // starts from the first message.
        if (route == u"GET /api/mensagens"_s)
            return messages(request.queryValue(u"depois"_s).toLongLong());
        if (route == u"POST /api/mensagens"_s)
            return sendMessage(body(request));
        if (route == u"POST /api/mensagens/lidas"_s) {
            const QJsonObject read = body(request);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Marks the friend's messages up to and including the id in "ate". Those already read
            // are passed over with their time and seq unchanged, so repeating the call does
            // nothing more.
            for (Message &message : _messages)
                if (!message.mine && message.friendCode == read.value(u"codigo"_s).toString()
                    && message.id <= read.value(u"ate"_s).toInteger() && !message.readMs) {
                    message.readMs = now;
                    // As in control(), the new seq makes the next fetch return the message with
                    // its read time.
                    message.seq = ++_lastSeq;
                }
            return ok({});
        }
        // These calls are accepted without changing the state: after sair or apagar the token and
        // the account are still there, ready for another sign-in.
        if (route == u"POST /api/eu/estudando"_s || route == u"POST /api/estudo"_s
            || route == u"POST /api/conta/sair"_s || route == u"POST /api/conta/apagar"_s)
            return ok({});
        return refusal(404, u"Rota desconhecida."_s);
    }

    // Moves a person between the lists and answers with all of them. A refusal returns before
    // anything is changed.
    FakeReply friendAction(const QString &action, const QString &code)
    {
        if (action == u"pedir"_s) {
            // The student's own code and existing friends are tested first to give their own
            // messages; neither is in _directory, so both would otherwise end in the 404 below.
            if (code.compare(_account.value(u"codigoAmigo"_s).toString(), Qt::CaseInsensitive) == 0)
                return refusal(400, u"Esse é o seu próprio código."_s);
            if (indexOf(_friends, code) >= 0)
                return refusal(409, u"Vocês já são amigos."_s);
            const qsizetype found = indexOf(_directory, code);
            if (found < 0)
                return refusal(404, u"Nenhuma conta com o código %1."_s.arg(code));
            // Taking the person out of the directory means that asking a second time gives 404 and
            // not a double request.
            _sent.append(_directory.takeAt(found));
        } else if (action == u"aceitar"_s) {
            const qsizetype found = indexOf(_received, code);
            if (found < 0)
                return refusal(404, u"Esse pedido não existe mais."_s);
            _friends.append(_received.takeAt(found));
        } else if (action == u"recusar"_s) {
            // One action serves both directions: it declines a request received or withdraws one
            // sent. A person withdrawn returns to the directory and can be asked again, while a
            // declined one is dropped. A code found in neither list still counts as success.
            if (qsizetype found = indexOf(_received, code); found >= 0)
                _received.removeAt(found);
            else if (found = indexOf(_sent, code); found >= 0)
                _directory.append(_sent.takeAt(found));
        } else if (action == u"remover"_s) {
            if (qsizetype found = indexOf(_friends, code); found >= 0)
                _friends.removeAt(found);
            // The conversation goes with the friend, so a later fetch from 0 no longer contains
            // it.
            _messages.removeIf([&](const Message &message) { return message.friendCode == code; });
        } else
            return refusal(404, u"Rota desconhecida."_s);
        return ok(friendsJson());
    }

    // One page of the messages with a seq above `after`. The caller passes the returned cursor as
    // its next depois and goes on while "mais" is true. The 130 seeded messages come as pages of
    // 50, 50 and 30, with cursors 50, 100 and 130.
    FakeReply messages(qint64 after) const
    {
        QList<Message> newer;
        for (const Message &message : _messages)
            if (message.seq > after)
                newer.append(message);
        // The list is in order of creation, but a read mark gives an old message a high seq.
        // Without the sort, a page could end on that high seq and the cursor would skip lower ones
        // left for the next page.
        std::sort(newer.begin(), newer.end(),
                  [](const Message &a, const Message &b) { return a.seq < b.seq; });
        constexpr qsizetype kPage = 50;
        const bool more = newer.size() > kPage;
        QJsonArray list;
        // With nothing new the caller gets its own cursor back, and so does not start over.
        qint64 cursor = after;
        // first() must not be asked for more elements than the list holds, hence the smaller of
        // the two sizes.
        for (const Message &message : newer.first(std::min(kPage, newer.size()))) {
            list.append(messageJson(message));
            cursor = message.seq;
        }
        return ok(QJsonObject{{u"mensagens"_s, list}, {u"cursor"_s, cursor}, {u"mais"_s, more}});
    }

    // The two refusals come before anything is stored, so a refused message leaves no trace and
    // takes no id or seq.
    FakeReply sendMessage(const QJsonObject &sent)
    {
        if (_sending == u"recusar"_s)
            return refusal(422, u"Mensagem recusada."_s);
        if (_sending == u"limite"_s)
            return refusal(429, u"Muitas mensagens. Espere um pouco."_s);
        const QString key = sent.value(u"chave"_s).toString();
        // A repeated key returns the stored message with its first id and time. A program that
        // lost the answer can therefore send again without making a second copy.
        for (const Message &message : _messages)
            if (message.mine && message.key == key)
                return ok(QJsonObject{{u"mensagem"_s, messageJson(message)}});
        // Delivery and read times stay unset until POST /olhar/ler plays the friend's side.
        Message message{.id = ++_lastId,
                        .seq = ++_lastSeq,
                        .key = key,
                        .friendCode = sent.value(u"codigo"_s).toString(),
                        .createdMs = QDateTime::currentMSecsSinceEpoch(),
                        .text = sent.value(u"texto"_s).toString(),
                        .mine = true};
        _messages.append(message);
        return ok(QJsonObject{{u"mensagem"_s, messageJson(message)}});
    }

    FakeOnlineSite _site;
    QJsonObject _account;
    QList<Person> _friends;
    QList<Person> _received;
    QList<Person> _sent;
    QList<Person> _directory;
    QList<Message> _messages;
    // Both counters are raised before use, so the first message has id 1001 and seq 1. An id does
    // not work as a cursor: depois=1001 would find nothing among the seeded messages.
    qint64 _lastId = 1000;
    qint64 _lastSeq = 0;
    // The three settings are written by the /olhar/ controls and take effect with the next request
    // that reads them.
    QString _mode = u"normal"_s;
    QString _google = u"ok"_s;
    QString _sending = u"aceitar"_s;
};

} // namespace

// Serves until the process is ended; a missing or unusable port ends it at once with code 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok = false;
    // value(1) is an empty string when no argument was given, and toUInt() then sets ok to false,
    // so that case reaches the usage text too. The upper limit has to be tested before the cast to
    // quint16, which would turn 65537 into 1.
    const uint port = arguments.value(1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        QTextStream(stderr) << "usage: tirven_look_site <port>" << Qt::endl;
        return 2;
    }
    LookSite site{quint16(port)};
    QTextStream(stdout) << "http://127.0.0.1:" << port << Qt::endl;
    return app.exec();
}
