#pragma once
// Copies the metadata that the capture metadata record and the per-image file
// record share, in either direction. Text fields have the same width in both.

#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/ImageMetadata.h"

// Exposure, position, the three frame values, the image-id switch, the two dates,
// model, serial number, the four long texts and the mono switch. Returns the mono
// switch; 0 and nothing copied when the metadata is null.
int MetadataToFileInfo(ImageFileInfo* info, const ImageMetadata* meta);
// The same, and gain, binning, pixel size, sensor temperature, object name and
// image type. The set temperature is not carried.
int MetadataToFileInfoWithFits(ImageFileInfo* info, const ImageMetadata* meta);

void FileInfoToMetadata(ImageMetadata* meta, const ImageFileInfo* info);
void FileInfoToMetadataWithFits(ImageMetadata* meta, const ImageFileInfo* info);
