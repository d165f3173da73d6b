// A library that does nothing; it exists to carry a version note.
extern "C" int dalvano_version_probe_lib()
{
    return 0;
}
