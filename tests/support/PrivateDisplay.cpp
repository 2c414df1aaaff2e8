#include "support/PrivateDisplay.h"

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <sys/prctl.h>
 #include <cstdlib>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

PrivateDisplay::PrivateDisplay()
{
   #if JUCE_LINUX
    int fds[2];

    if (pipe (fds) != 0)
        return;

    const auto pid = fork();

    if (pid == 0)
    {
        // The server must hold none of the test's own pipes open (the test runner and a death
        // test's parent wait for them to close), and must end with the test even when it crashes.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (const auto devNull = open ("/dev/null", O_RDWR); devNull >= 0)
        {
            dup2 (devNull, 0);
            dup2 (devNull, 1);
            dup2 (devNull, 2);
        }

        for (int other = 3; other < 1024; ++other)
            if (other != fds[1])
                close (other);

        const auto fd = std::to_string (fds[1]);
        // -displayfd lets the server pick a free display number itself, so parallel starts never race.
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                "-nolisten", "tcp", "-noreset", (char*) nullptr);
        _exit (127);
    }

    close (fds[1]);

    if (pid < 0)
    {
        close (fds[0]);
        return;
    }

    std::string number;
    char c = 0;

    while (read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;

    close (fds[0]);

    if (number.empty())
    {
        waitpid (pid, nullptr, 0);   // no Xvfb here: keep the display we were given
        return;
    }

    serverPid = (int) pid;
    setenv ("DISPLAY", (":" + number).c_str(), 1);
    unsetenv ("VOLTAMIRE_PRIVATE_DISPLAY");   // processes this one starts share its display
   #endif
}

PrivateDisplay::~PrivateDisplay()
{
   #if JUCE_LINUX
    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        waitpid (serverPid, nullptr, 0);
    }
   #endif
}
