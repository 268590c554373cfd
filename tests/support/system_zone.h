// Runs a test in a named system zone and puts the previous one back afterwards, so that rules
// that read local days and years give the same answers on every machine.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tirven::test {

class SystemZone {
public:
    explicit SystemZone(const char *zone)
        : _had(qEnvironmentVariableIsSet("TZ"))
        , _previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~SystemZone()
    {
        if (_had)
            qputenv("TZ", _previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    SystemZone(const SystemZone &) = delete;
    SystemZone &operator=(const SystemZone &) = delete;

private:
    bool _had;
    QByteArray _previous;
};

} // namespace tirven::test
