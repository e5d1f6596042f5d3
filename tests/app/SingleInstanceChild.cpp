// Another instance for the single-instance guard tests: runs the guard under
// the identity of the test programs (whatever its own path) with the given
// key as user data, prints "primary" or "secondary N" and then, as asked,
// sends its arguments to the primary or stays up as the primary.
//
//   single_instance_child KEY [--notify] [--no-secondary] [--serve] [--send WORD...]
//
// Exit code: 0, or 1 when sending failed.

#include "app/SingleApplication.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

// How long the primary, usually the test process between the steps of a
// case, may take to answer: longer than a case may run, so that only the
// test's own wait ends a step that never comes.
constexpr int kAnswerMs = 10 * 60 * 1000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-tests"));
    if (argc < 2)
        return 2;
    bool allowSecondary = true;
    bool serve = false;
    std::uint32_t options = SingleInstance::kPerUser | SingleInstance::kIgnoreProgramPath;
    QStringList words;
    bool sending = false;
    for (int i = 2; i < argc; ++i) {
        if (sending)
            words.append(QString::fromUtf8(argv[i]));
        else if (std::strcmp(argv[i], "--notify") == 0)
            options |= SingleInstance::kNotifySecondaryStart;
        else if (std::strcmp(argv[i], "--no-secondary") == 0)
            allowSecondary = false;
        else if (std::strcmp(argv[i], "--serve") == 0)
            serve = true;
        else if (std::strcmp(argv[i], "--send") == 0)
            sending = true;
    }
    SingleApplicationPrivate guard(allowSecondary, options, kAnswerMs, QString::fromUtf8(argv[1]));
    if (guard.IsPrimary())
        std::printf("primary\n");
    else
        std::printf("secondary %u\n", guard.InstanceId());
    std::fflush(stdout);
    if (serve)
        return QCoreApplication::exec();
    if (sending)
        return guard.SendToPrimary(words.join(QChar(u'\0')).toUtf8(), kAnswerMs) ? 0 : 1;
    return 0;
}
