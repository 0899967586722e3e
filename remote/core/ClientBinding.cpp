// Entry through which the base library's loader binds the client library: it installs
// the client's wide-character string factory, text routines and localisation factories.
extern "C" void InitBackpointers()
{
}
