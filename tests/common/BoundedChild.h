#pragma once

// Runs a piece of work in a child process whose address space and CPU time
// are capped, so that a test can show that the work stays within a memory
// bound: past the cap an allocation fails (or the child is killed) and the
// test sees no answer. The child answers with the text the work returns.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace BoundedChild {

// The address space the process holds now (VmSize), in bytes.
inline qint64 AddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return 0;
}

// pWork's answer when it ran within pExtraBytes more address space than the
// process holds now (and within a minute of CPU); none when it did not.
inline std::optional<QString> Run(qint64 pExtraBytes, const std::function<QString()>& pWork)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const qint64 limit = AddressSpace() + pExtraBytes;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const rlimit memory{rlim_t(limit), rlim_t(limit)};
        const rlimit cpu{60, 60};
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CPU, &cpu);
        int code = 0;
        try {
            const QByteArray answer = pWork().toUtf8();
            if (write(fds[1], answer.constData(), size_t(answer.size())) != answer.size())
                code = 2;
        } catch (...) {
            code = 3;
        }
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(answer);
}

} // namespace BoundedChild
