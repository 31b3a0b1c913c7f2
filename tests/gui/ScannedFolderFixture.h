#pragma once

// A main window on a folder below the test's base folder that the test
// plants (and scans, and opens) in PlantAndScan before its cases run; the
// clock of the test and of the scanning program moved for scans on other
// days, and put back afterwards.
#include "ScannedWindowFixture.h"

#include "DateTime.h"

class TScannedFolderFixture : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        folder = base + "/" + FolderName();
        PlantAndScan();
    }
    void TearDown() override
    {
        TScannedWindowFixture::TearDown();
        if (clockMoved)
            MoveClock(0);
        qunsetenv("HARROWMERE_CLOCK_OFFSET_DAYS");
    }
    // The folder's name below the base folder.
    virtual QString FolderName() const { return QStringLiteral("alpha"); }
    // Plants the folder's files; scans and opens it where the cases need it.
    virtual void PlantAndScan() = 0;
    // Today seen that many days later, by the test and by the programs it
    // starts.
    void MoveClock(double pDays)
    {
        clockMoved = true;
        SetClockOffsetDays(pDays);
        qputenv("HARROWMERE_CLOCK_OFFSET_DAYS", QByteArray::number(pDays, 'f', 6));
    }

    QString folder;

private:
    bool clockMoved = false;
};
