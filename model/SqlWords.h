#pragma once
// The SQL highlighter's word lists: exactly these words and no others, whatever the editor pack's
// dialect would add. Words are separated by a comma, with no blanks and no trailing comma.

// 304 keywords, shown as keywords.
inline constexpr const char *SqlKeyWords =
    "absolute,action,active,actor,add,after,alias,all,allocate,alter,and,any,are,as,asc,ascending,"
    "assertion,async,at,attributes,auto,base_name,before,begin,between,bit,bit_length,boolean,both,"
    "breadth,by,cache,call,cascade,cascaded,case,cast,catalog,char_length,character_length,check,collate,"
    "collation,column,commit,committed,completion,computed,conditional,connect,connection,constraint,"
    "constraints,containing,convert,corresponding,create,cross,current,current_date,current_path,"
    "current_time,current_timestamp,current_user,cursor,cycle,data,database,day,deallocate,debug,declare,"
    "default,deferrable,deferred,delete,depth,desc,descending,describe,descriptor,destroy,diagnostics,"
    "dictionary,disconnect,distinct,do,domain,drop,each,element,else,elseif,end,end-exec,entry_point,"
    "equals,escape,except,exception,execute,exists,exit,external,extract,factor,false,filter,first,for,"
    "foreign,from,full,function,general,generator,get,global,grant,group,having,hold,hour,identity,if,"
    "ignore,immediate,in,inactive,index,initially,inner,input,insensitive,insert,instead,intersect,"
    "interval,into,is,isolation,join,key,last,leading,leave,left,less,level,like,limit,list,local,loop,"
    "match,merge,minute,modify,month,names,national,natural,nchar,new,new_table,next,no,none,not,null,"
    "object,octet_length,of,off,old,old_table,on,only,operation,operator,operators,or,order,others,outer,"
    "output,overlaps,pad,parameter,parameters,partial,password,path,pendant,plan,position,postfix,prefix,"
    "preorder,prepare,preserve,primary,prior,private,privileges,procedure,protected,read,recursive,ref,"
    "referencing,relative,replace,resignal,restrict,retain,return,returns,revoke,right,role,rollback,"
    "routine,row,rows,savepoint,schema,scroll,search,second,select,sensitive,sequence,session,"
    "session_user,set,shadow,shared,signal,similar,size,snapshot,some,space,sqlexception,sqlstate,"
    "sqlwarning,start,state,structure,substring,suspend,symbol,system_user,table,temporary,term,test,"
    "then,there,timestamp,timezone_hour,timezone_minute,to,trailing,transaction,translate,translation,"
    "trigger,trim,true,tuple,type,uncommitted,under,union,unique,unknown,update,usage,user,using,value,"
    "varchar,variable,varying,view,virtual,visible,wait,when,where,while,with,without,work,write,year,"
    "zone,Values,PRAGMA,VACUUM,EXPLAIN,COPY";

// 33 functions, shown as functions.
inline constexpr const char *SqlFunctionWords =
    "abs,coalesce,glob,ifnull,last_insert_rowid,length,load_extension,lower,max,min,nullif,quote,random,"
    "round,soundex,sqlite_version,substr,typeof,upper,avg,count,sum,total,datetime,date,time,strftime,"
    "julianday,table_info,database_list,foreign_key_list,index_info,index_list";

// 4 table names, shown as table names.
inline constexpr const char *SqlTableNameWords = "sqlite_master,sqlite_temp_master,sqlite_sequence,sqlite_stat1";
