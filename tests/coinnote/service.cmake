# Service tests: the plugin object, the manager and the record against the test doubles, and the built module
# loaded the way a host loads it.
set(COINNOTE_SERVICE_LIBS coinnote_core coinnote_res test_fakes test_support widget_kit KXLog2)

coinnote_add_test(tst_coinnoteinfo SOURCES tst_coinnoteinfo.cpp LIBS ${COINNOTE_SERVICE_LIBS})
coinnote_add_test(tst_coinnote SOURCES tst_coinnote.cpp LIBS ${COINNOTE_SERVICE_LIBS})
coinnote_add_test(tst_coinnotemgr SOURCES tst_coinnotemgr.cpp LIBS ${COINNOTE_SERVICE_LIBS})

# The host's view: only the SDK bodies of its own, the real log library, and the module loaded at run time.
# The module links the real HTTP library, pointed at a port where nothing listens so requests fail at once.
coinnote_add_test(tst_module SOURCES tst_module.cpp LIBS plugin_sdk KXLog2 test_support Qt5::Widgets Qt5::Network)
target_compile_definitions(tst_module PRIVATE COINNOTE_MODULE_PATH="$<TARGET_FILE:CoinNote>")
add_dependencies(tst_module CoinNote)
set_property(TEST tst_module APPEND PROPERTY ENVIRONMENT "NETROVE_BASE_URL=http://127.0.0.1:9")

# The avatar folders: the folder check on its own, and the manager with an unsafe folder planted, each case in
# a process of its own since the folders are decided once per process.
coinnote_add_test(tst_cachefolder SOURCES tst_cachefolder.cpp LIBS ${COINNOTE_SERVICE_LIBS})
coinnote_add_test(tst_avatarfolders SOURCES tst_avatarfolders.cpp LIBS ${COINNOTE_SERVICE_LIBS})
