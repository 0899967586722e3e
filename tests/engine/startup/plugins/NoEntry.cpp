// A library named like a plug-in that exports no _Initialize.
extern "C" int zk_plugin_without_entry()
{
    return 1;
}
