// Entry through which the base library's loader binds the engine: it installs the
// engine's string factory, text routines and localisation factories into libzbase.
extern "C" void InitBackpointers()
{
}
