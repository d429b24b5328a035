#pragma once
// GLES2 entry points; only platform sources include this.
#include <GLES2/gl2.h>
