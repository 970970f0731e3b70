# Window tests: the dialog driven through the plugin object and manager against the test doubles, and the
# row and the confirmation on their own.
set(COINNOTE_WINDOW_LIBS coinnote_core coinnote_res test_fakes test_support widget_kit KXLog2)

coinnote_add_test(tst_coinnotedlg SOURCES tst_coinnotedlg.cpp LIBS ${COINNOTE_WINDOW_LIBS})
coinnote_add_test(tst_coinnoteitemwdg SOURCES tst_coinnoteitemwdg.cpp LIBS ${COINNOTE_WINDOW_LIBS})
coinnote_add_test(tst_msgdlg SOURCES tst_msgdlg.cpp LIBS ${COINNOTE_WINDOW_LIBS})

# The tests reach into the forms; uic generates their own copy of the form headers from the plugin's forms.
set_target_properties(tst_coinnotedlg tst_coinnoteitemwdg tst_msgdlg PROPERTIES
  AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/live_tool/mainframe/livetoolplugins/coinnote)
