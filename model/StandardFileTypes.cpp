/*
 * Turns a fixed table of English captions, descriptions and wildcard lists into file-type groups,
 * translating the texts at the moment a group is created. The constructor fills the object through
 * AddStandardGroups, which walks the table in order and leaves the catch-all group to a scope
 * guard so that it comes last. ShownText uses the same translation context later, when a stored
 * text is displayed. Table order carries meaning, because the first matching group takes a file.
 */
#include "StandardFileTypes.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {

// The fields are plain literals, so the table itself needs no translator; the language matters
// only once AddStandardGroups reads a row.
struct TStandardGroup {
    // English source text. QT_TRANSLATE_NOOP marks it for the translation tools and leaves the
    // literal unchanged, so it still has to pass through FileTypeTr.
    const char* Caption;
    const char* Description;
    // Written as a pattern such as "*.wav", not as a bare extension; empty for the software
    // development, configuration and fallback groups.
    const char* ExtensionForIcon;
    // Wildcards separated by semicolons. Long lists are split over several literals, which the
    // compiler joins without adding anything, so a break may fall inside a pattern: "*.m3u;*."
    // followed by "m4a;" gives "*.m3u;*.m4a;". A literal that ends after a whole pattern needs its
    // semicolon when another one follows.
    const char* Patterns;
};

// Captions and descriptions are translatable; the pattern texts are fixed and
// stand as they always did, duplicates included (the pattern list drops them).
const TStandardGroup kGroups[] = {
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Audio Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files containing music, sounds or playlists"), "*.wav",
     "*.aac;*.ac3;*.aiff;*.au;*.aup;*.a52;*.dts;*.flac;*.itdb;*.itl;*.mka;*.mp1;*.mp2;*.mp3;*.mpa;*.m3u;*."
     "m4a;"
     "*.m4b;*.m4r;*.nra;*.ogg;*.rm;*.sfap*;*.spx;*.wav;*.wma;*.wpk;*.wpl;*.wmdb"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Video Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files containing videos or animations"), "*.avi",
     "*.aif;*.ape;*.avi;*.asf;*.wmv;*.divx;*.dv;*.fla;*.flv;*.ifo;*.mid;*.midi;*.m1v;*.m2v;*.m4v;*.mkv;*.mov;"
     "*.mp4;*.mpeg;*.mpg;*.mpeg1;*.mpeg2;*.mpeg4;*.mpv;*.mts;*.ogm;*.ra;*.snd;*.ts;*.swc;*.swf;*.vob"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Graphic Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files containing pictures, images or mouse cursors"), "*.bmp",
     "*.ai;*.ani;*.arw;*.b3d,*.bmp;*.dib;*.cam;*.cdr;*.clp;*.crw;*.cr2;*.cur;*.dcm;*.dcr;*.dcx;*.dds;*.djvu;"
     "*.dng;*.dwg;*.iw44;*.ecw;*.emd;*.emf;*.eps;*.fh6;*.fh7;*.fh8;*.fh9;*.fh10;*.fh11;*.fpx;*.fsh;*.g3;*."
     "gif;"
     "*.icl;*.ico;*.iff;*.indd;*.jp2;*.jpc;*.j2k;*.jpg;*.jpeg;*.jpe;*.jpm;*.kdc;*.k25;*.lwf;*.mef;*.mng;*."
     "mos;"
     "*.mrw;*.nef;*.nlm;*.nol;*.ngg;*.orf;*.pbm;*.pcd;*.pcx;*.pef;*.pdn;*.pgm;*.png;*.pnx;*.ppm;*.ps;*.psd;"
     "*.psp;*.qtif;*.raf;*.ras;*.raw;*.sff;*.skm;*.sgi;*.srf;*.sr2;*.svg;*.tga;*.tif;*.tiff;*.ufo;*.wbmp;*."
     "wmf;"
     "*.xbm;*.xpm"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Program Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Program Files, Libraries and other compiled resources"),
     "*.exe",
     "*.bpl;*.bat;*.class;*.com;*.cmd;*.dll*;*.exe;*.itxib;*.jar;*.lnk;*.mo;*.manifest;*.mui;*.msc;*.ocx;*."
     "rll;"
     "*.scr;*.so;*.vbx;*.xpt;*.8bf"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Container Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Compressed Archives and disk images"), "*.zip",
     "*.7z;*.7zip;*.ace;*.arc;*.arj;*.b64;*.bkf;*.bz2;*.bza;*.c2d;*.cab;*.cdi;*.cpio;*.deb;*.dmg;*.enc;*.gca;"
     "*.gho;*.gz;*.gza;*.ha;*.img;*.imz;*.iso;*.ize;*.jar;*.lha;*.lzh;*.nrg;*.pak;*.pdi;*.pk3;*.rar;*.rpm;*."
     "sit;"
     "*.tar;*.tbz;*.tgz;*.tz;*.uue;*.v2i;*.z;*.zip"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Software Development Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Source and project files of software development projects"), "",
     "*.a;*.ahk;*.asm;*.bdsproj;*.bdsgroup;*.bpg;*.bpi;*.bpk;*.bpr;*.c;*.cbl;*.cbproj;*.cpp;*.cs;*.csproj;*."
     "cvs*;"
     "*.*dbg;*.dcp*;*.dcr;*.dcu*;*.def;*.dess;*.dfm;*.dof;*.dpk;*.dpr;*.dproj;*.drc;*.dtd;*.elf;*.exp;*.fmx;"
     "*.frm;*.groupproj;*.h;*.hpp;*.hmx;*.hm3;*.idl;*.inc;*.inl;*.ise;*.ism;*.iss;*.java;*.json;*.jsl;*.lib;"
     "*.lic;*.lpk;*.mak;*.map;*.ncp;*.nrproj;*.o;*.obj;*.pas;*.pch;*.pdb;*.pfx;*.pl;*.ps1*;*.py;*.rc;*.rc2;"
     "*.rdl;*.res;*.resx;*.resources;*.rgs;*.shfb;*.sln;*.snippet;*.src;*.suo;*.svn*;*.swd;*.swt;*.targets;"
     "*.trx;*.tlb;*.tt;*.vb;*.vbp;*.vbproj;*.vbs;*.vbw;*.vcproj;*.vjsproj;*.vsp;*.vsprops;*.vssettings;"
     "*.vstemplate;*.wsdl;*.wxs;*.xaml;*.xdr;*.xfm;*.xsd;*.xsl"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "PC Virtualization Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files of Virtual PC, VMware, etc."), "*.vhd",
     "*.vfd;*.vhd;*.vsv;*.vud;*.vmdk;*.vmem;*.vmss;*.vmx;*.vmsn"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Office Files and Documents"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Documents and files of office programs and PDFs"), "*.doc",
     "*.123;*.book;*.dic;*.doc;*.docx;*.dot;*.dot?;*.fm;*.frx;*.lex;*.lwp;*.mde;*.mdt;*.mpp;*.mwp;*.nk2;*."
     "odp;"
     "*.odt;*.odm;*.one*;*.pdf;*.pip;*.pot;*.potx;*.pps;*.ppt;*.ppt?;*.pwi;*.pub;*.rtf;*.sam;*.thmx;*.vdx;*."
     "vsd;"
     "*.vss;*.wk?;*.xla;*.xlam;*.xlk;*.xls;*.xls?;*.xlt;*.xlt?"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "System Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "System Files"), "*.sys",
     "*.admx;*.afm;*.adm;*.ax;*.cat;*.cdf-ms;*.cer;*.cpl;*.dmp;*.drv;*.ds_store;*.dxt;*.evt;*.evtx;*.gpd;*."
     "fon;"
     "*.icm;*.inf;*.inf_loc;*.isp;*.man;*.mmm;*.mof;*.msi;*.msm;*.msp;*.msu;*.mum;*.nlp;*.nls;*.otf;*.pfb;*."
     "pfm;"
     "*.pnf;*.ptxml;*.rdp;*.rbf;*.spc;*.sys;*.theme;*.ttf;*.ttc;*.vst;*.vxd"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Database Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files containing the data of client and server databases"),
     "*.mdb", "*.acc??;*.db;*.dbf;*.fdb;*.ib;*.ldb;*.ldf;*.mdb;*.mdf;*.pdx;*.sdf;*.sql;*.sqlite"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Temporary and Backup Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes",
                       "Temporary files and backup copies containing previous version of current files"),
     "*.tmp", "*.bak;*.cache;*.chk;*.dmp;*.err;*.old;*.tmp;*.~*;*.$$$;*.---;*.~*;*.??~"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Text Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Plain text files, log files"), "*.txt",
     "*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Data Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes",
                       "Files containing data of various kinds, not including files of databases"),
     "*.xml", "*.bqy;*.csv;*.dat;*.data;*.wab;*.xml"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Help Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files of the Windows help system"), "*.chm",
     "*.aw;*.chm;*.cnt;*.hlp;*.hx?;*.gid;*.toc"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Internet Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files related to the WWW, like HTML files"), "*.html",
     "*ascx;*.asmx;*.asp;*.aspx;*.cfm;*.cgi;*.css;*.htacces;*.htpassword;*.htm;*.html;*.htt;*.js;*.mht;*.php;"
     "*.php?;*.shtml;*.url"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Configuration Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Files containing configuration settings"), "",
     "*.cf;*.cfg;*.csf;*.conf;*.config;*.icc;*.ini;*.properties;*.reg;*.settings;*.udl"},
    {QT_TRANSLATE_NOOP("TStandardFileTypes", "Mail Files"),
     QT_TRANSLATE_NOOP("TStandardFileTypes", "Email messages and files of email clients"), "*.msg",
     "*.0tx;*.edb;*.eml*;*mbox;*.msg;*.nsf;*.ntf;*.ndk;*.pst;*.oft;*.ost;*.pst;*.rwz;*.wab"},
};

// Kept out of kGroups so that the loop cannot add it too early: "*" matches every name, and a
// group placed behind it would never be reached by a first-match search.
const TStandardGroup kFallBackGroup = {QT_TRANSLATE_NOOP("TStandardFileTypes", "Miscellaneous Files"),
                                       QT_TRANSLATE_NOOP("TStandardFileTypes", "Unknown file types"), "",
                                       "*"};

// The context string must equal the one in the QT_TRANSLATE_NOOP marks, or no entry is found.
// Without a matching translation Qt returns the source text, so the English wording is the
// fallback.
QString FileTypeTr(const char* pText)
{
    return QCoreApplication::translate("TStandardFileTypes", pText);
}

} // namespace

// A new object already holds the groups, with captions in the language active at this moment;
// translators installed later do not change these strings.
TStandardFileTypes::TStandardFileTypes(QObject* pParent) : TFileTypeGroups(pParent)
{
    AddStandardGroups();
}

// Works on the text alone and does not know which group it belongs to. An English built-in caption
// is translated, while a text without an entry, such as a user's own caption or one already
// translated, comes back unchanged. A user's caption that equals a built-in one is translated as
// well.
QString TStandardFileTypes::ShownText(const QString& pText)
{
    // The lookup takes a char pointer and reads it as UTF-8. The temporary byte array lives until
    // the full expression ends, so the pointer stays valid during the call.
    return pText.isEmpty() ? pText : FileTypeTr(pText.toUtf8().constData());
}

// Removes nothing first, so a second call on the same object would put another set behind the
// existing "*" group.
void TStandardFileTypes::AddStandardGroups()
{
    // Declared before the loop because its function runs when the scope is left, after the last
    // group as well as while an exception from the loop unwinds. A plain statement after the loop
    // would be skipped in the second case. The guard catches nothing, so the exception travels on.
    // It needs a name: an unnamed guard would run at once, putting the fallback first.
    auto fallBack = qScopeGuard([this] {
        Add(CreateGroup(FileTypeTr(kFallBackGroup.Caption), QString::fromLatin1(kFallBackGroup.ExtensionForIcon),
                        FileTypeTr(kFallBackGroup.Description), QString::fromLatin1(kFallBackGroup.Patterns)));
    });
    // CreateGroup takes the icon pattern before the description, unlike the field order of
    // TStandardGroup; both are strings, so the compiler would not notice a swap. The 17 rows plus
    // the fallback make up StandardGroupCount, which must change together with the table.
    for (const TStandardGroup& g : kGroups)
        Add(CreateGroup(FileTypeTr(g.Caption), QString::fromLatin1(g.ExtensionForIcon), FileTypeTr(g.Description),
                        QString::fromLatin1(g.Patterns)));
}
