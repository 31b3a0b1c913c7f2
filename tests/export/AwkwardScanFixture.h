#pragma once

// A suite that exports the awkward-name tree: the tree is made and scanned
// once per suite, each test gets an output folder of its own.
#include "AwkwardNameTree.h"
#include "ScannedTree.h"

#include "FileNames.h"
#include "HierarchicalExport.h"
#include "RecordingProgress.h"

#include <QDir>

class TAwkwardScanFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fNames = new TAwkwardNameTree();
        fScan = new TScannedTree(fNames->Top());
    }
    static void TearDownTestSuite()
    {
        delete fScan;
        fScan = nullptr;
        delete fNames;
        fNames = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
        fOut = TestEnv::makeTempDir("exportout");
    }
    void TearDown() override { QDir(fOut).removeRecursively(); }

    // The export's columns in order, as its medium's settings choose them.
    static QList<TViewType> ColumnsOf(TBaseExport& pExporter)
    {
        ExportColumns::Prepare(pExporter.MediaSettings());
        const QList<TViewType> columns = pExporter.ExportViewTypes();
        ExportColumns::Free();
        return columns;
    }
    // The bytes of the path a link to a file of the tree leads to: the
    // file's own bytes.
    static QByteArray LinkedPath(const QByteArray& pRelative)
    {
        return FileNames::Encode(fNames->Top()) + "/" + pRelative;
    }

    inline static TAwkwardNameTree* fNames = nullptr;
    inline static TScannedTree* fScan = nullptr;
    QString fOut;
};
