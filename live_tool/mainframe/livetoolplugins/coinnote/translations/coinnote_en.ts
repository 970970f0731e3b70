<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ArrivalAnnouncer</name>
    <message numerus="yes">
        <source>新留言：%1，%2金币</source>
        <translation>
            <numerusform>New message: %1, %2 coin</numerusform>
            <numerusform>New message: %1, %2 coins</numerusform>
        </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message numerus="yes">
        <source>；另有%n条新留言</source>
        <translation>
            <numerusform>; %n more new message</numerusform>
            <numerusform>; %n more new messages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CoinNoteDlg</name>
    <message>
        <source>留言编辑</source>
        <translation>Edit messages</translation>
    </message>
    <message>
        <source>付费留言</source>
        <translation>Paid messages</translation>
    </message>
    <message>
        <source>您的粉丝达到1000人可以开启</source>
        <translation>Available at 1,000 fans</translation>
    </message>
    <message>
        <source>您暂时没有付费留言</source>
        <translation>No paid messages yet</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭留言编辑窗口</source>
        <translation>Close the message window</translation>
    </message>
    <message>
        <source>付费留言开关</source>
        <translation>Paid messages switch</translation>
    </message>
    <message>
        <source>付费留言列表</source>
        <translation>Paid message list</translation>
    </message>
    <message>
        <source>观众付费置顶的留言</source>
        <translation>Messages viewers paid to pin</translation>
    </message>
    <message>
        <source>加载中…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>您已开启付费留言</source>
        <translation>Paid messages are on</translation>
    </message>
    <message>
        <source>您已关闭付费留言</source>
        <translation>Paid messages are off</translation>
    </message>
    <message>
        <source>加载失败，请稍后重试</source>
        <translation>Loading failed. Try again later</translation>
    </message>
    <message>
        <source>付费留言未开启</source>
        <translation>Paid messages are off</translation>
    </message>
    <message>
        <source>已开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>更新失败，点击重试</source>
        <translation>Update failed. Click to retry</translation>
    </message>
    <message>
        <source>状态未知</source>
        <translation>State unknown</translation>
    </message>
    <message numerus="yes">
        <source>共 %Ln 条</source>
        <comment>summary: the number of messages</comment>
        <translation>
            <numerusform>%Ln message</numerusform>
            <numerusform>%Ln messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 金币</source>
        <comment>summary: the coin sum</comment>
        <translation>
            <numerusform>%1 coin</numerusform>
            <numerusform>%1 coins</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <comment>summary: messages, then coins</comment>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <comment>summary: the whole list, then the matches</comment>
        <translation>%1 · %2</translation>
    </message>
    <message numerus="yes">
        <source>%Ln 条匹配</source>
        <comment>summary: the messages the search shows</comment>
        <translation>
            <numerusform>%Ln match</numerusform>
            <numerusform>%Ln matches</numerusform>
        </translation>
    </message>
    <message>
        <source>搜索名字或留言</source>
        <translation>Search names or messages</translation>
    </message>
    <message>
        <source>默认顺序</source>
        <translation>Default order</translation>
    </message>
    <message>
        <source>金额从高到低</source>
        <translation>Highest amount first</translation>
    </message>
    <message>
        <source>无匹配的留言</source>
        <translation>No matching messages</translation>
    </message>
    <message>
        <source>搜索留言</source>
        <translation>Search messages</translation>
    </message>
    <message>
        <source>排序方式</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>状态未知，正在重新获取</source>
        <translation>State unknown. Asking the server again</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>新留言提示音</source>
        <translation>Sound for new messages</translation>
    </message>
    <message>
        <source>将列表中的留言导出为 CSV 文件</source>
        <translation>Export the messages in the list to a CSV file</translation>
    </message>
    <message>
        <source>新留言到达时播放提示音</source>
        <translation>A short sound plays when a new message arrives</translation>
    </message>
    <message>
        <source>已静音</source>
        <translation>Muted</translation>
    </message>
    <message>
        <source>导出付费留言</source>
        <translation>Export paid messages</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>CoinNoteItemWdg</name>
    <message>
        <source>CoinNoteItemWdg</source>
        <translation>CoinNoteItemWdg</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message numerus="yes">
        <source>%1金币：%2</source>
        <translation>
            <numerusform>%1 coin: %2</numerusform>
            <numerusform>%1 coins: %2</numerusform>
        </translation>
    </message>
    <message>
        <source>留言</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>金币</source>
        <translation>Coins</translation>
    </message>
    <message>
        <source>昵称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>删除%1的付费留言</source>
        <translation>Delete %1&apos;s paid message</translation>
    </message>
    <message>
        <source>删除中…</source>
        <translation>Deleting</translation>
    </message>
    <message>
        <source>新，%1</source>
        <translation>New, %1</translation>
    </message>
</context>
<context>
    <name>CoinNoteList</name>
    <message numerus="yes">
        <source>%1，%2金币：%3</source>
        <translation>
            <numerusform>%1, %2 coin: %3</numerusform>
            <numerusform>%1, %2 coins: %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n条新留言</source>
        <translation>
            <numerusform>%n new message</numerusform>
            <numerusform>%n new messages</numerusform>
        </translation>
    </message>
    <message>
        <source>显示新留言</source>
        <translation>Shows the new messages</translation>
    </message>
    <message>
        <source>新，%1</source>
        <translation>New, %1</translation>
    </message>
</context>
<context>
    <name>CoinNoteMgr</name>
    <message>
        <source>网络异常，请稍后重试</source>
        <translation>Network error. Try again later</translation>
    </message>
    <message>
        <source>删除失败，请稍后重试</source>
        <translation>Delete failed. Try again later</translation>
    </message>
    <message>
        <source>无法确认删除结果，请稍后查看</source>
        <translation>Could not confirm the deletion. Check again later</translation>
    </message>
</context>
<context>
    <name>ListExport</name>
    <message>
        <source>付费留言-%1.csv</source>
        <translation>paid-messages-%1.csv</translation>
    </message>
    <message>
        <source>昵称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>用户ID</source>
        <translation>User ID</translation>
    </message>
    <message>
        <source>金币</source>
        <translation>Coins</translation>
    </message>
    <message>
        <source>留言</source>
        <translation>Message</translation>
    </message>
    <message numerus="yes">
        <source>已导出 %n 条留言</source>
        <translation>
            <numerusform>%n message exported</numerusform>
            <numerusform>%n messages exported</numerusform>
        </translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
</context>
<context>
    <name>MsgDlg</name>
    <message>
        <source>提示</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>是否确定删除该付费留言</source>
        <translation>Delete this paid message?</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Confirm delete</translation>
    </message>
    <message>
        <source>取消删除</source>
        <translation>Keep the message</translation>
    </message>
    <message>
        <source>%1的付费留言：%2</source>
        <translation>%1&apos;s paid message: %2</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>付费留言</source>
        <translation>Paid messages</translation>
    </message>
</context>
</TS>
