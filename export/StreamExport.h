#pragma once

#include "ExportTextWriter.h"
#include "HierarchicalExport.h"

#include <memory>

// An exporter that writes text into one file: the file is opened by
// BeginExport (appending when the medium says so) and flushed and closed
// by EndExport.
class TStreamExport : public TBaseExport {
public:
    ~TStreamExport() override;

protected:
    bool BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder) override;
    void EndExport(IHierarchicalElement* pRootFolder) override;
    // Writes into the string instead of a file (no file is opened).
    void SetTarget(QByteArray* pTarget);
    // Flushes and closes the output; raises EOSError when that fails.
    void CloseStream();

    std::unique_ptr<TExportTextWriter> fStream;
    bool fOwnsStream = false;
};
