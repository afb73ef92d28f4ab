#pragma once
// Icon images and icon instances as script handles (the kinds module grpImage resolves), shared by the modules that
// show item and skill icons.
#include "foundation/python/PythonApi.h"
#include "platform/Types.h"

class CGraphicImage;

// One handle per image while it resolves; 0 for no image.
DWORD GetIconImageHandle(CGraphicImage* pImage);
// A new image instance showing the image, as a handle; 0 for no image.
DWORD NewIconInstanceHandle(CGraphicImage* pImage);
// Script function (handle): releases the handle and deletes its instance; a wrong handle is a bad argument.
PyObject* DeleteIconInstance(PyObject* poSelf, PyObject* poArgs);
