#pragma once

#include "formats/registry/TranslatorDescriptor.h"

#include <QString>
#include <QStringList>

class MinList;
class Translator;

// The fixed, ordered list of formats. It refers to descriptors that live
// for the whole program; it never owns them.
MinList& translatorDescriptorList();

// The first available entry that lists the extension (any letter case) and
// imports (mode 1) or exports (mode 0); any other mode matches nothing. The
// caller owns the result; null when nothing matches.
Translator* CreateTranslator(const QString& extension, int mode);

// A file suffix that an available entry imports (any letter case), or whose
// part after the last "." is a raster extension.
bool IsImportableFile(const QString& suffix);
// A file name or path whose part after the last "." (lower-cased) is a
// raster extension.
bool IsRasterFile(const QString& path);

const QStringList& RasterExtensions();
const QStringList& MeshExtensions();
// The extension lists of the "Gerber" and "Excellon Drill" entries.
const QStringList& GerberExtensions();
const QStringList& ExcellonExtensions();

// Patterns for the import dialog, "*.ext" joined by blanks, from available
// entries only: every importing entry's extensions in registry order except
// mesh and PCB ones (an extension of two entries is listed twice); the
// raster extensions; the mesh extensions that an entry imports; the Gerber
// then the Excellon extensions when their entries are available.
QString VectorImportPatterns();
QString ImageImportPatterns();
QString MeshImportPatterns();
QString PcbImportPatterns();
// "All supported (%1)", "Image files (%1)", "Vector files (%1)",
// "3D object files (%1)", "PCB files (%1)"; a kind without patterns is left out.
QStringList ImportFileFilters();
// One filter per available exporting entry, in registry order: the
// description, " Files (", the patterns and ")".
QStringList ExportFileFilters();

// Gives every entry of the description its factory (null takes the format
// out). Returns the factory the first such entry had.
TranslatorFactory SetTranslatorFactory(const QString& description, TranslatorFactory factory);
