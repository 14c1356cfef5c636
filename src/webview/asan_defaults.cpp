// Under AddressSanitizer the web engine's own library reports a new/delete type mismatch inside
// itself and leaks at exit; neither is ours to mend, so the window's sanitizer build skips both
// checks. The environment's ASAN_OPTIONS still override these.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
