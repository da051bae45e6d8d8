/*
 * Links two files into the program's read-only data at build time and hands them out by type and
 * id. The macro emits assembler that places a file, 16-byte aligned, between a hidden begin and
 * end symbol; the extern declarations give C++ those addresses, and FindResource turns a pair into
 * a span. Only type ZEMRIK_UPDATE_PKG with id 137 or 138 yields bytes; any other type or id gets
 * an empty span.
 */
#include "upgrader/resources/embedded_resources.h"

// The blobs are pulled into the object file by the assembler at build time;
// ZEM_CONFIG_BLOB and ZEM_PACKAGE_BLOB are their paths (CMake settings).
#define ZEM_EMBED_BLOB(symbol, path)            \
  __asm__(".section .rodata." #symbol           \
          ",\"a\",@progbits\n"                  \
          ".balign 16\n"                        \
          ".globl " #symbol                     \
          "_begin\n"                            \
          ".hidden " #symbol "_begin\n" #symbol \
          "_begin:\n"                           \
          ".incbin \"" path                     \
          "\"\n"                                \
          ".globl " #symbol                     \
          "_end\n"                              \
          ".hidden " #symbol "_end\n" #symbol   \
          "_end:\n"                             \
          ".previous\n")

// Each asm statement switches to its own section, emits the blob and uses .previous to return to
// the section the compiler was in, so it sits at file scope between ordinary declarations.
ZEM_EMBED_BLOB(zem_config_blob, ZEM_CONFIG_BLOB);
ZEM_EMBED_BLOB(zem_package_blob, ZEM_PACKAGE_BLOB);

extern "C" {
extern const std::uint8_t zem_config_blob_begin[];
extern const std::uint8_t zem_config_blob_end[];
extern const std::uint8_t zem_package_blob_begin[];
extern const std::uint8_t zem_package_blob_end[];
}

namespace upgrader {

// The span runs from the begin symbol to the end symbol, so its size is the embedded file's size,
// with no copy made.
std::span<const std::uint8_t> FindResource(std::string_view type, int id) {
  if (type != "ZEMRIK_UPDATE_PKG") return {};
  if (id == 137) return {zem_config_blob_begin, zem_config_blob_end};
  if (id == 138) return {zem_package_blob_begin, zem_package_blob_end};
  return {};
}

}  // namespace upgrader
