/*
 * Tests how a TServiceUnit becomes the text of a systemd unit file and is read back from it.
 * ToText checks and escapes the fields, FromText parses the text, and Save and Load do the same
 * with a file in the unit folder. The tests start from the plain unit that agent() builds and
 * change just the fields they are about.
 */
#include "ServiceUnitFile.h"

#include "Exceptions.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Sets only name, description and path, so everything else keeps the defaults of TServiceUnit.
TServiceUnit agent()
{
    TServiceUnit u;
    u.Name = "Harrowmere_Agent";
    u.Description = "Harrowmere scan service";
    u.ExecutablePath = "/opt/harrowmere/service/HarrowmereAgent";
    return u;
}

} // namespace

TEST(ServiceUnitFile, TextOfTheAgentsUnit)
{
    TServiceUnit u = agent();
    u.User = "scanner";
    u.Arguments = {"-DEBUGLOG"};
    // The restart settings end up in two sections: the delay and the restart rule in [Service],
    // but the limit in [Unit], where 2 restarts in 86400 s become StartLimitBurst=2 and
    // StartLimitIntervalSec=86400. RebootOnFailure adds the FailureAction line there.
    u.Restart.RestartOnFailure = true;
    u.Restart.RestartDelayMs = 60000;
    u.Restart.ResetPeriodSeconds = 86400;
    u.Restart.MaxRestarts = 2;
    u.Restart.RebootOnFailure = true;
    // Compares the whole text, so the order of lines and sections counts too.
    EXPECT_EQ(u.ToText(), "[Unit]\n"
                          "Description=Harrowmere scan service\n"
                          "After=network-online.target\n"
                          "Wants=network-online.target\n"
                          "StartLimitIntervalSec=86400\n"
                          "StartLimitBurst=2\n"
                          "FailureAction=reboot\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=/opt/harrowmere/service/HarrowmereAgent -DEBUGLOG\n"
                          "User=scanner\n"
                          "Restart=on-failure\n"
                          "RestartSec=60000ms\n"
                          "X-StartType=auto\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n");
}

TEST(ServiceUnitFile, LinesThatVaryWithTheSettings)
{
    struct Case {
        const char* what;
        TServiceUnit unit;
        // Text to look for in the unit. A line break at both ends makes it match a whole line
        // only; without them, as in "StartLimit", it matches anywhere, which suits a check that
        // something is absent.
        QString line;
        bool present;
    };
    TServiceUnit system = agent();
    TServiceUnit demand = agent();
    demand.StartType = TServiceStartType::stDemand;
    TServiceUnit percent = agent();
    percent.Description = "100% busy";
    TServiceUnit odd = agent();
    odd.ExecutablePath = "/opt/my agent/a";
    // systemd expands % and $ in ExecStart, so both are doubled: 50% is written as 50%% and $HOME
    // as $$HOME. Quotes and backslashes get a backslash before them, and an empty argument needs a
    // pair of quotes or it would vanish.
    odd.Arguments = {"a b", "", "say \"hi\"", "50%", "$HOME", "back\\slash"};
    for (const Case& c : {
             Case{"no account: runs as the system account", system, "User=", false},
             Case{"no restarts", system, "\nRestart=no\n", true},
             Case{"no restart limit", system, "StartLimit", false},
             Case{"on demand", demand, "\nX-StartType=demand\n", true},
             Case{"specifiers escaped", percent, "\nDescription=100%% busy\n", true},
             Case{"words quoted", odd,
                  "\nExecStart=\"/opt/my agent/a\" \"a b\" \"\" \"say \\\"hi\\\"\" \"50%%\" \"$$HOME\" "
                  "\"back\\\\slash\"\n",
                  true},
         })
        EXPECT_EQ(c.unit.ToText().contains(c.line), c.present) << c.what << "\n"
                                                               << c.unit.ToText().toStdString();
}

TEST(ServiceUnitFile, ReadsBackWhatItWrote)
{
    TServiceUnit u = agent();
    u.ExecutablePath = "/opt/my agent/a";
    // The same difficult words as above, now to show that reading undoes the quoting; the empty
    // one must keep its place in the list.
    u.Arguments = {"a b", "", "say \"hi\"", "50%", "$HOME", "back\\slash", "-x"};
    u.User = "scan.user";
    u.Description = "50% of it";
    u.StartType = TServiceStartType::stDisabled;
    u.Restart.RestartOnFailure = true;
    // Not a whole number of seconds, so a delay rounded to seconds would be noticed.
    u.Restart.RestartDelayMs = 1500;
    u.Restart.MaxRestarts = 3;
    u.Restart.ResetPeriodSeconds = 600;
    TServiceUnit back;
    ASSERT_TRUE(TServiceUnit::FromText(u.ToText(), back));
    EXPECT_EQ(back.ExecutablePath, u.ExecutablePath);
    EXPECT_EQ(back.Arguments, u.Arguments);
    EXPECT_EQ(back.User, u.User);
    EXPECT_EQ(back.Description, u.Description);
    EXPECT_EQ(back.StartType, u.StartType);
    EXPECT_TRUE(back.Restart.RestartOnFailure);
    EXPECT_EQ(back.Restart.RestartDelayMs, 1500u);
    EXPECT_EQ(back.Restart.MaxRestarts, 3u);
    EXPECT_EQ(back.Restart.ResetPeriodSeconds, 600u);
    // A text without a [Service] section, and so without a program to start, is not accepted as a
    // service.
    EXPECT_FALSE(TServiceUnit::FromText("[Unit]\nDescription=x\n", back));
}

TEST(ServiceUnitFile, RejectsWhatWouldChangeTheUnit)
{
    struct Case {
        const char* what;
        TServiceUnit unit;
    };
    TServiceUnit relative = agent();
    relative.ExecutablePath = "HarrowmereAgent";
    TServiceUnit newline = agent();
    // A line break inside a value would begin a new line of the unit, here one that sets another
    // account. The description and user cases below do the same with a section header and a
    // further command.
    newline.Arguments = {"x\nUser=root"};
    TServiceUnit description = agent();
    description.Description = "a\n[Service]";
    TServiceUnit user = agent();
    user.User = "root\nExecStartPre=/bin/sh";
    TServiceUnit name = agent();
    // The name becomes part of the file path, so a name with ".." would lead out of the unit
    // folder.
    name.Name = "../evil";
    for (const Case& c : {Case{"relative", relative}, Case{"newline", newline},
                          Case{"description", description}, Case{"user", user}, Case{"name", name}})
        EXPECT_THROW(c.unit.ToText(), EInvalidArgumentValue) << c.what;
}

TEST(ServiceUnitFile, SavedInTheUnitFolder)
{
    const QString folder = TestEnv::makeTempDir("unitfolder");
    // The folder is shared by the whole process, so it is set back at the end for the tests that
    // follow.
    TServiceUnit::SetUnitFolder(folder);
    QString error;
    ASSERT_TRUE(agent().Save(error)) << error.toStdString();
    EXPECT_EQ(TServiceUnit::UnitFilePath("Harrowmere_Agent"), folder + "/Harrowmere_Agent.service");
    TServiceUnit back;
    EXPECT_TRUE(TServiceUnit::Load("Harrowmere_Agent", back));
    // The unit text has no line for the name, so Load has to supply it.
    EXPECT_EQ(back.Name, "Harrowmere_Agent");
    EXPECT_FALSE(TServiceUnit::Load("Other", back));
    TServiceUnit::SetUnitFolder(QString());
}
