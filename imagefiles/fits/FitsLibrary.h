#pragma once
// CFITSIO, opened the first time a FITS file is read or written rather than by the
// loader at start-up. fitsio.h still gives the types and constants; the functions
// are called through this table, bound to CFITSIO's exported names (its long names
// are macros over them).

#include <fitsio.h>

struct FitsLibrary
{
    decltype(&ffdkopn) open_diskfile = nullptr;
    decltype(&ffomem) open_memfile = nullptr;
    decltype(&ffdkinit) create_diskfile = nullptr;
    decltype(&ffimem) create_memfile = nullptr;
    decltype(&ffclos) close_file = nullptr;
    decltype(&ffghdt) get_hdu_type = nullptr;
    decltype(&ffghadll) get_hduaddrll = nullptr;
    decltype(&ffgidt) get_img_type = nullptr;
    decltype(&ffgidm) get_img_dim = nullptr;
    decltype(&ffgiszll) get_img_sizell = nullptr;
    decltype(&ffghsp) get_hdrspace = nullptr;
    decltype(&ffgrec) read_record = nullptr;
    decltype(&ffgkys) read_key_str = nullptr;
    decltype(&ffgkyj) read_key_lng = nullptr;
    decltype(&ffgkyd) read_key_dbl = nullptr;
    decltype(&ffgpxvll) read_pixll = nullptr;
    decltype(&ffcrim) create_img = nullptr;
    decltype(&fits_set_compression_type) set_compression_type = nullptr;
    decltype(&ffuky) update_key = nullptr;
    decltype(&ffukyj) update_key_lng = nullptr;
    decltype(&ffpcom) write_comment = nullptr;
    decltype(&ffppxll) write_pixll = nullptr;
};

// Opens CFITSIO on the first call, from any thread; false when it cannot be loaded
// or lacks one of the functions. Every reader and writer asks before its first
// call and fails as for a file it cannot open or write.
bool LoadCfitsio();

// The table, once LoadCfitsio() has returned true.
const FitsLibrary& Cfitsio();

// The file name to open in place of CFITSIO's, for tests of a system without it;
// only before the first LoadCfitsio().
void SetCfitsioFileNameForTesting(const char* fileName);
