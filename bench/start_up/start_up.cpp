// Start-up benchmark: the terminal executable, signed in with 20,000 items in 200 categories in its
// boxes, from process start to its first product card painted, against a bare Qt Widgets window
// (start_up_bare_window) to its first paint. Both run as processes, offscreen on a 1920 x 1080
// screen, one after the other in the same run; each prints one line to its standard error at the
// mark (the terminal through QUENDRY_EXIT_AT_FIRST_CARD_PAINT) and exits at the end of its standard
// input. Also compares their resident memory at the mark, read from /proc before that input is
// closed: its peak so far (VmHWM) and its resident size then (VmRSS).
//
//   build/bench/start_up/start_up [FOLDER [TERMINAL]]
//
// FOLDER keeps the data, configuration and cache folders of the run (made on the first run, used
// again by later ones); without it they go to a temporary folder. TERMINAL is another terminal
// executable to time in place of the one built beside the bench (an earlier build, say).
//
// The terminal's requests go to a loopback port that takes connections and never answers, so
// they stay on their way and nothing but the local boxes feeds the first screen; its item photos
// are at a port that refuses them, so each card keeps its placeholder.

#include "common/bench_items.h"
#include "data/local_database.h"
#include "data/preferences_store.h"
#include "data/shared_pref_helper.h"
#include "model/adapters/box_adapters.h"
#include "platform/app_folders.h"
#include "platform/sealing_key_loader.h"
#include "store/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

constexpr int categories = 200;
constexpr int perCategory = 100;
constexpr int rounds = 31;
constexpr const char* mark = "first product card painted\n";

// The terminal's data folder as a signed-in cashier leaves it after the catalogue was stored.
bool prepareSignedInTerminal(const QString& folder)
{
    if (QFile::exists(folder + u"/items.box"_s) && QFile::exists(folder + u'/' + PreferencesStore::fileName))
        return true;
    const SealingKeyLoader::Result sealing = QCoro::waitFor(SealingKeyLoader::load(SealingKeyOptions::defaults()));
    if (!sealing.sealer) {
        std::fprintf(stderr, "no sealing key: %s\n", qPrintable(sealing.failure));
        return false;
    }
    BoxStore store(folder);
    registerBoxAdapters(store);
    for (const QString& name : LocalDatabase::boxNames())
        store.openBox(name);
    LocalDatabase::attach(&store, sealing.sealer);
    QList<CategoryModel> stored;
    for (int c = 0; c < categories; ++c) {
        CategoryModel category;
        category.cat_id = QString::number(c + 1);
        category.category_name = u"Category %1"_s.arg(c + 1);
        category.item_count = QString::number(perCategory);
        stored.append(category);
        QList<ItemModel> items;
        for (int i = 0; i < perCategory; ++i)
            items.append(benchItem(c * perCategory + i, c + 1, u"https://127.0.0.1:9/upload/"_s));
        (void)LocalDatabase::saveItems(category.cat_id, items);
    }
    (void)LocalDatabase::saveCategories(stored);
    UserDetailsModel user;
    user.merchant_id = u"1"_s;
    user.name = u"Bench Cashier"_s;
    user.type = u"cashier"_s;
    user.pos_key = u"BENCH-POS-KEY"_s;
    user.contact_email = u"cashier@example.com"_s;
    user.pos_user_id = u"7"_s;
    (void)LocalDatabase::saveUserDetails(user);
    (void)LocalDatabase::saveMerchantKey(u"BENCH-MERCHANT-KEY"_s);
    LocalDatabase::attach(nullptr, nullptr);
    PreferencesStore preferences(folder);
    SharedPrefHelper(preferences).setIsSignedIn(true);
    return true;
}

// The silent server: a listening socket whose connections are taken by the kernel and never
// answered. Answers its port, 0 when it cannot listen.
int listenSilently(int& socketFd)
{
    socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (socketFd < 0 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(socketFd, 64) != 0
        || getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Lets go of the connections the last terminal made, so the queue never fills.
void dropConnections(int socketFd)
{
    for (;;) {
        const int connection = accept4(socketFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
            return;
        close(connection);
    }
}

// The base url the terminal sends its requests to, saved as the terminal saves it.
void saveBaseUrl(const QString& folder, const QString& baseUrl)
{
    BoxStore store(folder);
    registerBoxAdapters(store);
    for (const QString& name : LocalDatabase::boxNames())
        store.openBox(name);
    LocalDatabase::attach(&store, nullptr);
    (void)LocalDatabase::saveBaseUrl(baseUrl);
    LocalDatabase::attach(nullptr, nullptr);
}

qint64 boxBytesOnDisk(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, {u"*.box"_s}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A field of /proc/PID/status in kB, or -1.
qint64 statusKb(pid_t pid, const char* field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Run
{
    double msToMark = 0;
    double cpuMs = 0; // user + system time of the whole process, its exit included
    qint64 peakKb = -1; // the process's peak resident size up to the mark
    qint64 rssKb = -1; // resident at the mark
};

std::optional<Run> runToMark(const char* executable)
{
    // The child's standard error brings its mark; its standard input stays open until its memory
    // has been read, since it waits for the end of its input before it exits.
    int pipeFds[2];
    int holdFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    if (pipe2(holdFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, holdFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(executable), nullptr};
    pid_t pid = 0;
    const double start = nowMs();
    const int spawned = posix_spawn(&pid, executable, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    close(holdFds[0]);
    if (spawned != 0) {
        close(pipeFds[0]);
        close(holdFds[1]);
        std::fprintf(stderr, "cannot start %s: %s\n", executable, std::strerror(spawned));
        return std::nullopt;
    }
    Run run;
    QByteArray output;
    bool marked = false;
    for (;;) {
        pollfd fd {pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, n);
        if (!marked && output.contains(mark)) {
            run.msToMark = nowMs() - start;
            marked = true;
            // Not wait4's peak: a child started by posix_spawn counts its parent's until the exec.
            run.peakKb = statusKb(pid, "VmHWM");
            run.rssKb = statusKb(pid, "VmRSS");
            close(holdFds[1]);
            holdFds[1] = -1;
        }
    }
    close(pipeFds[0]);
    if (holdFds[1] >= 0)
        close(holdFds[1]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!marked) {
        std::fprintf(stderr, "%s ended without its mark; its output:\n%s\n", executable, output.constData());
        return std::nullopt;
    }
    if (run.peakKb < 0 || run.rssKb < 0) {
        std::fprintf(stderr, "%s was gone before its memory could be read\n", executable);
        return std::nullopt;
    }
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return run;
}

template<typename F> double median(const QList<Run>& runs, F of)
{
    QList<double> values;
    for (const Run& run : runs)
        values.append(double(of(run)));
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void report(const char* what, const QList<Run>& runs)
{
    std::printf("%-38s median %7.1f ms (min %7.1f)  cpu %7.1f ms  peak RSS %6.1f MB  RSS %6.1f MB\n", what,
        median(runs, [](const Run& r) { return r.msToMark; }),
        std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.msToMark < b.msToMark; })
            ->msToMark,
        median(runs, [](const Run& r) { return r.cpuMs; }),
        median(runs, [](const Run& r) { return r.peakKb; }) / 1024.0,
        median(runs, [](const Run& r) { return r.rssKb; }) / 1024.0);
}

void setEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir temporary;
    const QString base = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    QDir().mkpath(base);
    // Both programs and the preparation below see the same folders, and no keyring: the sealing
    // key is the user-only key file in the configuration folder.
    setEnv("XDG_DATA_HOME", base + u"/data"_s);
    setEnv("XDG_CONFIG_HOME", base + u"/config"_s);
    setEnv("XDG_CACHE_HOME", base + u"/cache"_s);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quendry-start-up-bench");
    const QString screen = base + u"/screen.json"_s;
    {
        QFile file(screen);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    setEnv("QT_QPA_PLATFORM", u"offscreen:configfile="_s + screen);
    qputenv("QUENDRY_EXIT_AT_FIRST_CARD_PAINT", "1");

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Quendry"_s);
    QCoreApplication::setApplicationName(u"Quendry POS"_s);

    // One authority of the system's, as the demo's own would be: what the terminal reads from
    // SSL_CERT_FILE is then no different in size from what it reads for a real merchant.
    const QString caFile = base + u"/ca.pem"_s;
    {
        QFile file(caFile);
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        if (system.isEmpty() || !file.open(QIODevice::WriteOnly))
            return 1;
        file.write(system.first().toPem());
    }
    setEnv("SSL_CERT_FILE", caFile);

    const std::optional<QString> folder = applicationSupportFolder();
    const QByteArray terminalPath = argc > 2 ? QByteArray(argv[2]) : QByteArray(QUENDRY_TERMINAL_PATH);
    if (!folder || !prepareSignedInTerminal(*folder))
        return 1;
    int server = -1;
    const int port = listenSilently(server);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on loopback: %s\n", std::strerror(errno));
        return 1;
    }
    fcntl(server, F_SETFL, O_NONBLOCK);
    saveBaseUrl(*folder, u"127.0.0.1:%1"_s.arg(port));
    const qint64 boxBytes = boxBytesOnDisk(*folder);
    std::printf("boxes: %d items in %d categories, %.1f MB on disk\n", categories * perCategory, categories,
        double(boxBytes) / (1024.0 * 1024.0));

    // The first of each warms the page cache and is not counted.
    QList<Run> bare;
    QList<Run> terminal;
    for (int round = 0; round <= rounds; ++round) {
        const std::optional<Run> b = runToMark(QUENDRY_BARE_WINDOW_PATH);
        const std::optional<Run> t = runToMark(terminalPath.constData());
        dropConnections(server);
        if (!b || !t)
            return 1;
        if (round > 0) {
            bare.append(*b);
            terminal.append(*t);
        }
    }
    report("bare window to its first paint", bare);
    report("terminal to its first product card", terminal);
    const double bareMs = median(bare, [](const Run& r) { return r.msToMark; });
    const double terminalMs = median(terminal, [](const Run& r) { return r.msToMark; });
    const double bareCpu = median(bare, [](const Run& r) { return r.cpuMs; });
    const double terminalCpu = median(terminal, [](const Run& r) { return r.cpuMs; });
    const auto memory = [&](auto of) {
        const double bareBytes = median(bare, of) * 1024.0;
        return median(terminal, of) * 1024.0 / (2 * bareBytes + double(boxBytes));
    };
    std::printf("start-up, terminal over bare window: %.2f x wall-clock, %.2f x cpu (goal: at most 2)\n",
        terminalMs / bareMs, terminalCpu / bareCpu);
    std::printf("memory, terminal over (2 x bare window + boxes on disk): %.2f peak, %.2f resident (goal: at most 1)\n",
        memory([](const Run& r) { return r.peakKb; }), memory([](const Run& r) { return r.rssKb; }));
    return 0;
}
