/*
 * Keeps the writer behind a text export, which BeginExport opens on a file unless SetTarget has
 * already put one on a byte array, and which EndExport releases only in the first case.
 */
#include "StreamExport.h"

#include "OptionObjects.h"

TStreamExport::~TStreamExport()
{
    // Named with its class because overrides of derived classes are gone by now.
    TStreamExport::EndExport(nullptr);
}

void TStreamExport::SetTarget(QByteArray* pTarget)
{
    fStream = std::make_unique<TExportTextWriter>(pTarget);
    fOwnsStream = false;
}

bool TStreamExport::BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder)
{
    if (!fStream) {
        try {
            fStream = std::make_unique<TExportTextWriter>(pFileName, MediaSettings().fAppendtoExistingFiles);
            fOwnsStream = true;
        } catch (const EOSError& e) {
            ShowExportError("An error occurred while opening the file: " + pFileName + "\r\n" + e.Message());
            return false;
        }
    }
    return TBaseExport::BeginExport(pFileName, pRootFolder);
}

void TStreamExport::CloseStream()
{
    if (fStream)
        fStream->Close();
}

void TStreamExport::EndExport(IHierarchicalElement* pRootFolder)
{
    // The caller closes the output (CloseStream) to see its errors; here an
    // unfinished output is only released.
    TBaseExport::EndExport(pRootFolder);
    // A second call, such as the destructor's after a normal end, finds the pointer already empty.
    if (fOwnsStream)
        fStream.reset();
}
