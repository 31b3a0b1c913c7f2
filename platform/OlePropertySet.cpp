/*
 * Reads and writes the summary properties of an OLE compound file through libgsf. Both directions
 * translate the numeric property id with MetaName and layer a storage, a stream and a metadata
 * object over a plain file. Reading returns one property as a QVariant. Writing builds a new
 * storage containing just this stream, and it needs its closing calls from the inside out: first
 * the stream, then the storage.
 */
#include "OlePropertySet.h"

#include "FileNames.h"
#include "GsfObjects.h"

#include <QFile>

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-timestamp.h>
#include <gsf/gsf-utils.h>


namespace {

// The leading byte 5 is part of the stream's name. An octal escape takes at most three digits, so
// the "S" stays a letter.
const char* const SummaryStream = "\005SummaryInformation";

// The names libgsf gives the set's properties.
const char* MetaName(int pPropertyId)
{
    switch (pPropertyId) {
    case 2:
        return GSF_META_NAME_TITLE;
    case 3:
        return GSF_META_NAME_SUBJECT;
    case 4:
        return GSF_META_NAME_CREATOR;
    case 5:
        return GSF_META_NAME_KEYWORDS;
    case 6:
        return GSF_META_NAME_DESCRIPTION;
    case 8:
        return GSF_META_NAME_LAST_SAVED_BY;
    case 9:
        return GSF_META_NAME_REVISION_COUNT;
    case 12:
        return GSF_META_NAME_DATE_CREATED;
    case 13:
        return GSF_META_NAME_DATE_MODIFIED;
    // Any other id is unsupported, and both public functions then return false.
    default:
        return nullptr;
    }
}

} // namespace

bool OlePropertySet::ReadSummaryProperty(const QString& pFileName, int pPropertyId, QVariant& pValue)
{
    // Cleared first, so that a false return leaves an invalid value and not the caller's old one.
    pValue = QVariant();
    const char* name = MetaName(pPropertyId);
    if (!name)
        return false;
    EnsureGsfInitialised();
    GError* error = nullptr;
    TGsfObject<GsfInput> input(gsf_input_stdio_new(FileNames::Encode(pFileName).constData(), &error));
    if (error)
        g_error_free(error);
    if (!input.Object)
        return false;
    // GLib expects a null error on entry, and the pointer may still hold the one just freed.
    error = nullptr;
    TGsfObject<GsfInfile> storage(gsf_infile_msole_new(input.Object, &error));
    if (error)
        g_error_free(error);
    if (!storage.Object)
        return false;
    TGsfObject<GsfInput> stream(gsf_infile_child_by_name(storage.Object, SummaryStream));
    if (!stream.Object)
        return false;
    TGsfObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    // This call returns its error instead of filling an argument; null means success, and the
    // caller frees the rest.
    error = gsf_doc_meta_data_read_from_msole(meta.Object, stream.Object);
    if (error) {
        g_error_free(error);
        return false;
    }
    // The property and its value belong to the metadata object, so they are not freed here and are
    // copied into pValue before it goes.
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta.Object, name);
    const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
    if (!value)
        return false;
    // The stored type decides: text and timestamps are converted, and a value of another type,
    // such as a number, ends in false.
    if (G_VALUE_HOLDS_STRING(value)) {
        pValue = QString::fromUtf8(g_value_get_string(value));
        return true;
    }
    if (G_VALUE_HOLDS(value, GSF_TIMESTAMP_TYPE)) {
        const auto* stamp = static_cast<const GsfTimestamp*>(g_value_get_boxed(value));
        if (!stamp)
            return false;
        // The stamp counts seconds since 1970 in UTC: 86,400 gives 2 January 1970, 00:00.
        pValue = QDateTime::fromSecsSinceEpoch(qint64(stamp->timet), Qt::UTC);
        return true;
    }
    return false;
}

bool OlePropertySet::WriteSummaryProperties(const QString& pFileName, const QMap<int, QVariant>& pProperties)
{
    EnsureGsfInitialised();
    GError* error = nullptr;
    TGsfObject<GsfOutput> output(gsf_output_stdio_new(FileNames::Encode(pFileName).constData(), &error));
    if (error)
        g_error_free(error);
    if (!output.Object)
        return false;
    TGsfObject<GsfOutfile> storage(gsf_outfile_msole_new(output.Object));
    TGsfObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    for (auto it = pProperties.begin(); it != pProperties.end(); ++it) {
        const char* name = MetaName(it.key());
        if (!name)
            return false;
        // Allocated on the heap because the metadata object takes ownership of the value and of
        // its name, hence also the g_strdup below. g_value_init requires zeroed memory.
        auto* value = g_new0(GValue, 1);
        if (it.value().typeId() == QMetaType::QDateTime) {
            GsfTimestamp* stamp = gsf_timestamp_new();
            gsf_timestamp_set_time(stamp, guint64(it.value().toDateTime().toSecsSinceEpoch()));
            g_value_init(value, GSF_TIMESTAMP_TYPE);
            gsf_timestamp_to_value(stamp, value);
            // The value holds its own copy of the stamp.
            gsf_timestamp_free(stamp);
        } else {
            // Whatever is not a date is stored as text, so a number 42 is written as "42".
            g_value_init(value, G_TYPE_STRING);
            g_value_set_string(value, it.value().toString().toUtf8().constData());
        }
        gsf_doc_meta_data_insert(meta.Object, g_strdup(name), value);
    }
    bool ok;
    {
        // The inner block ends the stream's life before the storage is closed.
        TGsfObject<GsfOutput> stream(gsf_outfile_new_child(GSF_OUTFILE(storage.Object), SummaryStream, FALSE));
        ok = stream.Object && gsf_doc_meta_data_write_to_msole(meta.Object, stream.Object, FALSE);
        if (stream.Object)
            gsf_output_close(stream.Object);
    }
    // The close stands first in the condition so that it runs even after a failed write; a failure
    // of either makes the result false.
    ok = gsf_output_close(GSF_OUTPUT(storage.Object)) && ok;
    return ok;
}
