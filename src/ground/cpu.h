// What the processor offers beyond the base set the build assumes, asked
// once per run. Code compiled for a wider set (a function with
// __attribute__((target("avx2")))) is called only where this says so.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define HELPC_HAVE_X86_VECTORS 1
#endif

namespace helpc {

inline bool CpuHasAvx2() {
#ifdef HELPC_HAVE_X86_VECTORS
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
#else
  return false;
#endif
}

inline bool CpuHasPopcnt() {
#ifdef HELPC_HAVE_X86_VECTORS
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
  }();
  return have;
#else
  return false;
#endif
}

}  // namespace helpc
