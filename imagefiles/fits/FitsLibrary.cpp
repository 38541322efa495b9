/*
 * Binds CFITSIO's functions at run time into one process-wide table. The first LoadCfitsio() opens
 * the library and fills the table that Cfitsio() hands out; later calls only repeat its result.
 */
#include "imagefiles/fits/FitsLibrary.h"

#include "platform/LazyLibrary.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCfitsio, "norvane.cfitsio", QtWarningMsg)

namespace {

// The operand of # is not macro-expanded, so the second macro expands CFITSIO_SONAME first: a
// value of 10 gives "libcfitsio.so.10".
#define NORVANE_TEXT_OF(x) #x
#define NORVANE_SONAME_TEXT(n) "libcfitsio.so." NORVANE_TEXT_OF(n)

// The ABI version of the headers the program is built with.
const char* g_fileName = NORVANE_SONAME_TEXT(CFITSIO_SONAME);

#undef NORVANE_SONAME_TEXT
#undef NORVANE_TEXT_OF

// Process-wide like the shared library it is bound to: loaded once, no state a user
// sees.
FitsLibrary g_table;

bool BindAll(platform::LazyLibrary& l, FitsLibrary& t)
{
    // The chain stops at the first failed bind and leaves the later pointers null, so the table is
    // usable only after true.
    return l.Bind(t.open_diskfile, "ffdkopn") && l.Bind(t.open_memfile, "ffomem") && l.Bind(t.create_diskfile, "ffdkinit") &&
           l.Bind(t.create_memfile, "ffimem") && l.Bind(t.close_file, "ffclos") &&
           l.Bind(t.get_hdu_type, "ffghdt") && l.Bind(t.get_hduaddrll, "ffghadll") &&
           l.Bind(t.get_img_type, "ffgidt") && l.Bind(t.get_img_dim, "ffgidm") &&
           l.Bind(t.get_img_sizell, "ffgiszll") && l.Bind(t.get_hdrspace, "ffghsp") &&
           l.Bind(t.read_record, "ffgrec") && l.Bind(t.read_key_str, "ffgkys") &&
           l.Bind(t.read_key_lng, "ffgkyj") && l.Bind(t.read_key_dbl, "ffgkyd") &&
           l.Bind(t.read_pixll, "ffgpxvll") && l.Bind(t.create_img, "ffcrim") &&
           l.Bind(t.set_compression_type, "fits_set_compression_type") && l.Bind(t.update_key, "ffuky") &&
           l.Bind(t.update_key_lng, "ffukyj") && l.Bind(t.write_comment, "ffpcom") &&
           l.Bind(t.write_pixll, "ffppxll");
}

bool LoadOnce()
{
    static platform::LazyLibrary library{g_fileName};
    if (BindAll(library, g_table))
        return true;
    qCWarning(lcCfitsio).noquote() << "CFITSIO is not available:" << QString::fromStdString(library.Error());
    return false;
}

} // namespace

bool LoadCfitsio()
{
    // Concurrent first callers wait for this one initialisation; a failure is remembered too and
    // never retried.
    static const bool loaded = LoadOnce();
    return loaded;
}

const FitsLibrary& Cfitsio() { return g_table; }

// Only the pointer is kept, so the text must outlive at least the first load.
void SetCfitsioFileNameForTesting(const char* fileName) { g_fileName = fileName; }
